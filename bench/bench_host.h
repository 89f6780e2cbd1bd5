// The host that the benchmarks call the plug-ins through, and the pictures
// they work on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vok/host/host.h"

namespace vok::bench {

// Pixels of a benchmark picture in ordinary memory, as a peer reads them:
// rows in storage order, `stride` bytes each.
struct PlainPicture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 32;
    int32_t stride = 0;
    std::vector<uint8_t> pixels;
    uint8_t colorTable[8] = {};

    size_t bytes() const { return pixels.size(); }
};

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

    // A picture filled with a busy pattern (smooth gradients with noise), the
    // same for every run. `border` pixels on each side hold `borderColour`
    // (0x00RRGGBB) instead, for trimming.
    VokPicture Picture(int32_t width, int32_t height, int32_t depth, int32_t border = 0,
                       uint32_t borderColour = 0);
    // A VokTypes Point, or nil when that class is not registered.
    VokObject Point(int32_t x, int32_t y);

    // The pixels of a picture made here, for the peers to work on.
    PlainPicture Plain(VokPicture picture) const;

    // Calls the method once and releases its result; false when it gave nil.
    bool CallAndRelease(const host::RegisteredMethod &method,
                        const std::vector<host::Value> &arguments);

private:
    std::unique_ptr<host::Host> host_;
    std::vector<VokObject> owned_;
};

}  // namespace vok::bench
