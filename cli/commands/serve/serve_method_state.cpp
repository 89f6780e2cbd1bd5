/*
 * Holds call progress and finished pictures in two bounded deques, oldest at the front, each
 * guarded by its own mutex. A key must be begun before phases or reports can reach it, and readers
 * get a copy of its progress. Results are instead handed out as shared pointers under increasing
 * ids.
 */
#include "serve_method_state.h"

#include <algorithm>
#include <cctype>

namespace vok::cli {

bool ProgressBoard::IsValidKey(const std::string &key) {
    return !key.empty() && key.size() <= 64 && std::all_of(key.begin(), key.end(), [](char c) {
        // The cast matters because isalnum is undefined for negative char values, such as UTF-8
        // bytes where char is signed.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

CallProgress *ProgressBoard::Entry(const std::string &key) {
    for (auto &entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

void ProgressBoard::Begin(const std::string &key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto same = std::find_if(entries_.begin(), entries_.end(),
                             [&](const auto &entry) { return entry.first == key; });
    // Erasing first moves a reused key to the newest place and, with 64 entries held, leaves 63,
    // so no other key is evicted.
    if (same != entries_.end()) entries_.erase(same);
    if (entries_.size() >= kKept) entries_.pop_front();
    entries_.emplace_back(key, CallProgress{});
}

void ProgressBoard::SetPhase(const std::string &key, CallProgress::Phase phase) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A key already evicted by newer calls is ignored, not recreated.
    if (CallProgress *progress = Entry(key)) progress->phase = phase;
}

void ProgressBoard::Report(const std::string &key, int32_t value, int32_t total) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (CallProgress *progress = Entry(key)) {
        progress->value = value;
        progress->total = total;
        ++progress->reports;
    }
}

std::optional<CallProgress> ProgressBoard::Find(const std::string &key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &entry : entries_)
        if (entry.first == key) return entry.second;
    return std::nullopt;
}

std::string ResultStore::Add(const std::string &method, Dib &&picture) {
    auto result = std::make_shared<StoredResult>();
    result->method = method;
    result->picture = std::move(picture);
    std::lock_guard<std::mutex> lock(mutex_);
    result->id = std::to_string(nextId_++);
    results_.push_back(result);
    size_t bytes = 0;
    for (const auto &kept : results_) bytes += kept->picture.pixels.size();
    // With 512 MiB allowed, three 200 MiB results total 600, so the oldest goes and 400 remain; a
    // single 600 MiB result stays.
    while (results_.size() > keptResults_ || (results_.size() > 1 && bytes > keptBytes_)) {
        bytes -= results_.front()->picture.pixels.size();
        results_.pop_front();
    }
    return result->id;
}

std::shared_ptr<StoredResult> ResultStore::Find(const std::string &id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &result : results_)
        if (result->id == id) return result;
    return nullptr;
}

}  // namespace vok::cli
