// What vok_bench measured, kept per benchmark name, and the closing table of
// medians and ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "case_list.h"
#include "kernel_cases.h"
#include "peers.h"
#include "vok/host/host.h"

namespace vok::bench {

// One case at one side: what is run, and under which benchmark names
// ("<key>/kernel", "/call", "/memcpy", "/fresh", "/pixman", "/opencv").
struct TableRow {
    int32_t size = 0;
    CaseInfo info{};
    std::string key;                                 // "2048/InvertPicture (32)"
    const host::RegisteredMethod *method = nullptr;  // null: no loaded plug-in registers it
    std::vector<host::Value> arguments;
    Kernel kernel;
    std::function<void()> copy;  // KernelSet::Copy
    Peer pixman, opencv;
};

// Keeps the counters of every benchmark (bench_main.cpp's pairs: "<side>_ms"
// and "ratio"): their medians when repetitions were asked for, else the one
// run's; and every error.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override;
    // Negative when the benchmark did not run or has no such counter.
    double Counter(const std::string &name, const std::string &counter) const;
    // Empty when it did not fail.
    std::string Error(const std::string &name) const;

private:
    std::map<std::string, std::map<std::string, double>> counters_;
    std::map<std::string, std::string> errors_;
};

void PrintSummary(const std::vector<std::unique_ptr<TableRow>> &rows, const SummaryReporter &r);

}  // namespace vok::bench
