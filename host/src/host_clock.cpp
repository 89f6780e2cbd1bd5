// The host's clock behind GetTickCount. The Linux platform layer lets a host
// steer the count; on Windows the real GetTickCount runs and the host only
// keeps what was asked.
#include "state.h"

namespace vok::host {

namespace {
#ifdef _WIN32
void Steer(bool, uint32_t) {}
#else
void Steer(bool steered, uint32_t ticks) { VokSteerTickCount(steered ? TRUE : FALSE, ticks); }
#endif
}  // namespace

bool Host::CanSteerTickCount() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

void Host::SetTickCount(uint32_t ticks) {
    state_->clock.steered = true;
    state_->clock.ticks = ticks;
    Steer(true, ticks);
}

// Unsigned arithmetic: the count wraps in 32 bits as GetTickCount does.
void Host::AdvanceTicks(uint32_t milliseconds) {
    const HostClock &c = state_->clock;
    SetTickCount((c.steered ? c.ticks : GetTickCount()) + milliseconds);
}

uint32_t Host::TickCount() const {
    const HostClock &c = state_->clock;
    return CanSteerTickCount() && c.steered ? c.ticks : GetTickCount();
}

HostClock::~HostClock() {
    if (steered) Steer(false, 0);
}

}  // namespace vok::host
