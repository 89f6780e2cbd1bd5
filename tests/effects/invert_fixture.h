// A host with VokEffects loaded, and InvertPicture called through it.
#pragma once

#include "picture_builders.h"
#include "support.h"

namespace vok::test {

class InvertTest : public HostTest {
protected:
    // Results are packed and bottom-up, every byte 0x5C unless said otherwise.
    static host::HostConfig Config(double version = 6.0) {
        host::HostConfig c;
        c.version = version;
        c.newPictures.fill = 0x5C;
        return c;
    }
    void Start(host::HostConfig config = Config()) { StartHost(config, {"VokEffects"}); }

    VokPicture Invert(VokPicture p, VokPicture mask = nullptr, VokObject progress = nullptr) {
        return H()
            .Call("InvertPicture", {host::Value::Object(p), host::Value::Object(mask),
                                    host::Value::Object(progress)})
            .object;
    }

    // A source picture that the audit watches for changes.
    VokPicture Source(const host::PictureRecipe &recipe) {
        VokPicture p = H().NewPicture(recipe);
        H().WatchUnchanged(p);
        return p;
    }

    void Release(std::initializer_list<VokObject> objects) {
        for (VokObject o : objects)
            if (o != nullptr) H().Release(o);
    }
};

}  // namespace vok::test
