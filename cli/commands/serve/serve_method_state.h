// What the method page keeps between requests, each in its own small
// synchronised object and never behind the host's lock: the progress of the
// calls running or just done, read by the page while a call holds the host,
// and the last results, served as PNG or BMP after their call has ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dib.h"

namespace vok::cli {

// The progress of one call, as the page's bar shows it.
struct CallProgress {
    // Preparing: the form read and its pictures decoded; Waiting: for the
    // host, which another request holds; Running: the call in the host.
    enum class Phase { Preparing, Waiting, Running, Done };
    Phase phase = Phase::Preparing;
    int32_t value = 0;             // the latest report
    int32_t total = 0;
    int64_t reports = 0;  // how many OnProgress calls came
};

// Progress by a key that the page chooses for each call. Keeps the newest
// kKept keys; a key reused starts afresh. Every member takes only the board's
// own mutex, so a report made while a call holds the host lock and a reading
// by another request never wait for each other beyond a copy.
class ProgressBoard {
public:
    static constexpr size_t kKept = 64;

    // True for 1 to 64 letters, digits, '-' and '_': what the page sends.
    static bool IsValidKey(const std::string &key);

    void Begin(const std::string &key);  // Preparing, nothing reported
    void SetPhase(const std::string &key, CallProgress::Phase phase);
    void Report(const std::string &key, int32_t value, int32_t total);
    std::optional<CallProgress> Find(const std::string &key) const;

private:
    CallProgress *Entry(const std::string &key);  // REQUIRES: mutex_ held

    mutable std::mutex mutex_;
    std::deque<std::pair<std::string, CallProgress>> entries_;  // oldest first
};

// A result picture copied out of the host, with what its call was.
struct StoredResult {
    std::string id;
    std::string method;
    Dib picture;  // owns its pixels; no host object behind it
    // The PNG encoding, made on first request, under pngMutex.
    std::mutex pngMutex;
    std::vector<uint8_t> png;
};

// The last results by id ("1", "2", ...): at most `keptResults` of them and,
// beyond the newest, at most `keptBytes` of pixels; older ones are dropped
// first. Members take only the store's mutex.
class ResultStore {
public:
    static constexpr size_t kKeptResults = 8;
    static constexpr size_t kKeptBytes = size_t{512} << 20;

    explicit ResultStore(size_t keptResults = kKeptResults, size_t keptBytes = kKeptBytes)
        : keptResults_(keptResults), keptBytes_(keptBytes) {}

    // Takes the picture; returns the id it is served under.
    std::string Add(const std::string &method, Dib &&picture);
    // Shared with the store, so that a result being sent survives its
    // dropping; null when the id is unknown or dropped.
    std::shared_ptr<StoredResult> Find(const std::string &id) const;

private:
    const size_t keptResults_;
    const size_t keptBytes_;
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<StoredResult>> results_;  // oldest first
    uint64_t nextId_ = 1;
};

}  // namespace vok::cli
