// Routines timed side by side: each round runs every one of them in turn, so
// that all meet the same load of the machine, and a ratio of two is taken
// within one stretch of rounds rather than between moments apart. Portable
// (std::chrono): used by vok_bench and vok_kernel_timing alike.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vok::bench {

class SideBySide {
public:
    // How often a routine runs in a row within a round.
    enum class Calls {
        // Once each: for routines whose memory follows from the one before
        // (a call's result takes the block a fresh picture left).
        One,
        // As often as makes its share of a round last as long as one call of
        // the slowest routine (up to kBalanceSeconds), so that a fast partner
        // of a slow kernel is timed over many calls.
        Balanced,
    };

    // Empty routines are left out: a routine alone is timed alone.
    explicit SideBySide(std::vector<std::function<void()>> sides, Calls calls = Calls::Balanced)
        : sides_(std::move(sides)),
          balanced_(calls == Calls::Balanced),
          calls_(sides_.size(), 1),
          seconds_(sides_.size(), 0.0),
          count_(sides_.size(), 0) {}

    bool has(size_t side) const { return side < sides_.size() && sides_[side]; }

    // The first time: one untimed round, which warms every routine's memory
    // and code up and sets the calls of each per round. Later: nothing.
    void Calibrate() { SetCalls(false); }

    // One timed round. Without Calibrate, the first round runs each routine
    // once and sets the calls of each per round from those, timed: a round
    // of its own to warm a slow routine up would cost as much as a round.
    void Round() {
        if (!calibrated_) {
            SetCalls(true);
            return;
        }
        for (size_t s = 0; s < sides_.size(); ++s) {
            if (!has(s)) continue;
            seconds_[s] += Time(s, calls_[s]);
            count_[s] += calls_[s];
        }
    }

    // What a round took by Calibrate's timing.
    double RoundSeconds() const { return roundSeconds_; }

    // Forgets the time kept so far.
    void Reset() {
        std::fill(seconds_.begin(), seconds_.end(), 0.0);
        std::fill(count_.begin(), count_.end(), 0);
    }
    // Milliseconds per call since Reset over the routines `sides` (one
    // routine may stand in several places of a round); negative when none
    // has run.
    double Ms(const std::vector<size_t> &sides) const {
        double seconds = 0.0;
        int64_t count = 0;
        for (size_t s : sides) {
            if (!has(s)) continue;
            seconds += seconds_[s];
            count += count_[s];
        }
        return count > 0 ? seconds / static_cast<double>(count) * 1e3 : -1.0;
    }
    double Ms(size_t side) const { return Ms(std::vector<size_t>{side}); }

private:
    // A share of a round never needs to be longer than this to be timed
    // well; a kernel slower than that is matched by this much of its partner.
    static constexpr double kBalanceSeconds = 0.02;
    static constexpr int kMaxCalls = 1000;
    static constexpr double kRetimedBelowSeconds = 0.1;

    // Runs each routine once (twice when short and not `timed`, the first
    // call paying for first-touched code, pages and caches) and sets the
    // calls of each per round from that; `timed`: the calls count as a round.
    void SetCalls(bool timed) {
        if (calibrated_) return;
        calibrated_ = true;
        std::vector<double> once(sides_.size(), 0.0);
        double slowest = 0.0;
        for (size_t s = 0; s < sides_.size(); ++s) {
            if (!has(s)) continue;
            once[s] = Time(s, 1);
            if (timed) {
                seconds_[s] += once[s];
                count_[s] += 1;
            } else if (once[s] < kRetimedBelowSeconds) {
                once[s] = Time(s, 1);
            }
            slowest = std::max(slowest, once[s]);
        }
        // Rounded down, so that routines of about the same speed alternate
        // one call each.
        const double share = std::min(slowest, kBalanceSeconds);
        roundSeconds_ = 0.0;
        for (size_t s = 0; s < sides_.size(); ++s) {
            if (balanced_)
                calls_[s] = static_cast<int>(std::clamp(std::floor(share / std::max(once[s], 1e-9)),
                                                        1.0, double{kMaxCalls}));
            roundSeconds_ += calls_[s] * once[s];
        }
    }

    double Time(size_t side, int calls) {
        const auto start = std::chrono::steady_clock::now();
        for (int c = 0; c < calls; ++c) sides_[side]();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    std::vector<std::function<void()>> sides_;
    bool balanced_;
    bool calibrated_ = false;
    std::vector<int> calls_;
    double roundSeconds_ = 0.0;
    std::vector<double> seconds_;
    std::vector<int64_t> count_;
};

// a / b for figures that may be missing (negative): negative unless both are there.
inline double RatioOf(double a, double b) { return a < 0 || b <= 0 ? -1.0 : a / b; }

// A ratio for the tables, two decimals; "-" for a missing (negative) one.
inline std::string Ratio(double ratio) {
    char r[32];
    if (ratio < 0)
        std::snprintf(r, sizeof r, "-");
    else
        std::snprintf(r, sizeof r, "%.2f", ratio);
    return r;
}

// The median of `values` (which it reorders); negative when empty.
inline double Median(std::vector<double> &values) {
    if (values.empty()) return -1.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace vok::bench
