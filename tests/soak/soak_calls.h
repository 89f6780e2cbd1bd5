// Random calls of the picture methods for the soak tests: small pictures of
// every form, masks, progress handlers and arguments valid and invalid, drawn
// from a fixed seed so that a failing call repeats.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vok/host/host.h"

namespace vok::soak {

// The picture methods the four picture plug-ins register, in a fixed order.
const std::vector<std::string> &PictureMethodNames();

// What a run did, per method and in all.
struct MethodCounts {
    int64_t calls = 0;
    int64_t pictures = 0;      // calls that returned a picture
    int64_t nils = 0;          // calls that returned nil
    int64_t sourceItself = 0;  // pictures that were the source given
};

struct SoakCounts {
    int64_t calls = 0;
    int64_t objectsMade = 0;  // every picture, point and handler made for a call
    std::map<std::string, MethodCounts> methods;
};

// A xorshift generator: the same sequence on every platform and library.
class SoakRandom {
public:
    explicit SoakRandom(uint64_t seed) : state_(seed | 1) {}
    uint32_t Next();
    int32_t Range(int32_t low, int32_t high);  // low..high inclusive
    bool OneIn(uint32_t n) { return Next() % n == 0; }

private:
    uint64_t state_;
};

// Makes calls on a host that has the picture plug-ins and VokTypes loaded.
// Every object a call makes is released before CallOnce returns; sources are
// watched with WatchUnchanged. The host's newPicture filter is left to the
// caller, except that results above kMaxResultPixels must be refused by it.
class SoakCaller {
public:
    static constexpr int64_t kMaxResultPixels = int64_t{1} << 16;

    SoakCaller(host::Host &host, uint64_t seed) : host_(host), random_(seed) {}

    // One call of `method` with fresh random arguments. Answers "" when the
    // result is nil or a live picture and the audit (AuditProblems(false))
    // is clean both after the call and once everything is released;
    // otherwise the first problem and the call's description.
    std::string CallOnce(const std::string &method);

    const SoakCounts &counts() const { return counts_; }

private:
    struct Argument;
    Argument MakeArgument(const host::Parameter &p, const std::vector<Argument> &made);
    Argument MakePicture(bool isSource);

    host::Host &host_;
    SoakRandom random_;
    SoakCounts counts_;
};

}  // namespace vok::soak
