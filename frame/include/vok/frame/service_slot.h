// Cached entry points of host services.
//
// ServiceSlot: filled lazily on first use and looked up again on every use
// while the host lacks the service. EagerSlot: filled by exactly one lookup
// during registration (null included) and never looked up again.
#pragma once

#include "vok/frame/resolver.h"

namespace vok::frame {

template <typename Fn>
class ServiceSlot {
public:
    constexpr explicit ServiceSlot(const char *name) : name_(name) {}

    // The entry point, or null when the host lacks the service.
    Fn Get() {
        if (entry_ == nullptr) entry_ = reinterpret_cast<Fn>(LookUpService(name_));
        return entry_;
    }

    const char *name() const { return name_; }

private:
    const char *name_;
    Fn entry_ = nullptr;
};

template <typename Fn>
class EagerSlot {
public:
    constexpr explicit EagerSlot(const char *name) : name_(name) {}

    // One lookup, whatever it answers. Called during registration.
    void Fill() { entry_ = reinterpret_cast<Fn>(LookUpService(name_)); }

    // The stored entry point (null when the host lacked it or Fill never ran).
    Fn Get() const { return entry_; }

private:
    const char *name_;
    Fn entry_ = nullptr;
};

}  // namespace vok::frame
