// The host that the benchmarks call the plug-ins through, and the pictures
// they work on.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "vok/host/host.h"

namespace vok::bench {

// A host (version 6.0) with every plug-in of the build's plug-in folder
// loaded. Pictures made here are released when it ends.
class BenchHost {
public:
    BenchHost();
    ~BenchHost();

    host::Host &host() { return *host_; }
    // Null when no plug-in registered `name`: its benchmarks are skipped.
    const host::RegisteredMethod *Method(const std::string &name) const {
        return host_->FindMethod(name);
    }

    // A bottom-up picture with the pattern of pattern.h, as the kernels' plain
    // pictures carry it. `border` pixels on each side hold `borderColour`
    // (0x00RRGGBB) instead, for trimming.
    VokPicture Picture(int32_t width, int32_t height, int32_t depth, int32_t border = 0,
                       uint32_t borderColour = 0);
    // A VokTypes Point, or nil when that class is not registered.
    VokObject Point(int32_t x, int32_t y);

    // What a call pays for its result's fresh memory: a new picture of
    // width x height at `depth` made as newPicture makes it (allocated, its
    // default zero fill, its pages mapped). Held, it is released once two
    // more of its size have been made, so that made one after another they
    // get memory as cold as a call's result gets; else it is released at
    // once, as a call's result is (timed in turn with calls, which then take
    // its block as it takes theirs).
    enum class Fresh { Held, Released };
    void FreshPicture(int32_t width, int32_t height, int32_t depth, Fresh fresh = Fresh::Held);

    // Releases the pictures FreshPicture holds.
    void ReleaseFreshPictures();

    // Calls the method once and releases its result; false when it gave nil.
    bool CallAndRelease(const host::RegisteredMethod &method,
                        const std::vector<host::Value> &arguments);

private:
    std::unique_ptr<host::Host> host_;
    std::vector<VokObject> owned_;
    // FreshPicture's pictures still held, oldest first, and their size.
    std::deque<VokPicture> freshHeld_;
    int32_t freshWidth_ = 0, freshHeight_ = 0, freshDepth_ = 0;
};

}  // namespace vok::bench
