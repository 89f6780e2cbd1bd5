/*
 * Collects benchmark results as they are reported and prints them at the end as one table of times
 * and ratios. ReportRuns stores the counters and errors by benchmark name; PrintSummary later
 * builds the same names from a row's key and a suffix such as "/kernel" and looks them up through
 * Counter and Error. It therefore has to run after the benchmarks. A negative number means "not
 * measured" all the way from lookup to formatting, where it becomes a dash.
 */
#include "summary.h"

#include <algorithm>
#include <cstdio>

#include "side_by_side.h"

namespace vok::bench {

// The base class prints the usual console lines first; the loop then picks what to keep.
void SummaryReporter::ReportRuns(const std::vector<Run> &runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        const std::string name = run.run_name.function_name;
        if (run.error_occurred) {
            errors_[name] = run.error_message;
            continue;
        }
        const bool aggregate = run.run_type == Run::RT_Aggregate;
        if (aggregate && run.aggregate_name != "median") continue;
        // With repetitions the first plain run fills the entry and later ones are skipped, until
        // the median aggregate passes the test above and replaces it. Without repetitions no
        // median comes, so that first run stays.
        if (!aggregate && counters_.count(name) != 0) continue;
        auto &kept = counters_[name];
        // Emptied first, so that the median does not mix with counters left from the plain run.
        kept.clear();
        for (const auto &counter : run.counters) kept[counter.first] = counter.second.value;
    }
}

// Uses find rather than operator[], which would insert an empty entry and cannot be called on a
// const map.
double SummaryReporter::Counter(const std::string &name, const std::string &counter) const {
    auto it = counters_.find(name);
    if (it == counters_.end()) return -1.0;
    auto c = it->second.find(counter);
    return c == it->second.end() ? -1.0 : c->second;
}

std::string SummaryReporter::Error(const std::string &name) const {
    auto it = errors_.find(name);
    return it == errors_.end() ? std::string() : it->second;
}

namespace {

// Keeps about three significant digits in a narrow column: 3.456 gives "3.46", 45.67 gives "45.7"
// and 1234.6 gives "1235".
std::string Ms(double t) {
    char b[32];
    if (t < 0)
        std::snprintf(b, sizeof b, "-");
    else
        std::snprintf(b, sizeof b, t < 10 ? "%.2f" : t < 1000 ? "%.1f" : "%.0f", t);
    return b;
}

// The product of ratios that may be missing (negative).
double Times(double a, double b) { return a < 0 || b < 0 ? -1.0 : a * b; }

// All thirteen columns are strings, numbers included, so that "-" and "nil" fit in the same
// places. The widths here and in kLine must stay equal for the headings to line up.
const char *kHeader = "%-30s %-8s %8s %8s %8s %8s %8s %8s | %7s %7s %7s %7s %7s\n";
const char *kLine = "%-30s %-8s %8s %8s %8s %8s %8s %8s | %7s %7s %7s %7s %7s\n";

}  // namespace

void PrintSummary(const std::vector<std::unique_ptr<TableRow>> &rows, const SummaryReporter &r) {
    std::printf(
        "\nMedian ms per call, one thread. kernel: the row routine alone; call: the whole call "
        "through the host;\nmemcpy: the result's bytes; fresh: making and releasing a new picture "
        "of the result's size;\npixman, opencv: the nearest operation. k/mem, c/mem: kernel "
        "and call over memcpy;\nc/(k+f): call over kernel plus fresh; k/peer, c/peer: kernel and "
        "call over the faster of\npixman and OpenCV. Below 1: faster than the other. Each ratio "
        "is the median of ratios taken\nwithin a repetition of routines timed in turn (kernel "
        "and memcpy; call, kernel, fresh and memcpy;\npeer and kernel), c/peer the product of "
        "two such through the kernel; a ratio can differ\nfrom the ratio of two columns, which "
        "are medians taken apart.\n");
    int32_t size = -1;
    for (const auto &owned : rows) {
        const TableRow &row = *owned;
        // A heading is printed at each change of size, so rows of one size have to stand next to
        // each other.
        if (row.size != size) {
            size = row.size;
            std::printf("\n%d x %d\n", size, size);
            std::printf(kHeader, "case", "origin", "kernel", "call", "memcpy", "fresh", "pixman",
                        "opencv", "k/mem", "c/mem", "c/(k+f)", "k/peer", "c/peer");
        }
        const std::string label = CaseKey(row.info);
        auto counter = [&](const char *pair, const std::string &name) {
            return r.Counter(row.key + "/" + pair, name);
        };
        const double kernel = counter("kernel", "kernel_ms"), call = counter("call", "call_ms");
        // Prefers the memcpy time taken in the same rounds as the kernel; the separate memcpy
        // benchmark serves when there is no kernel time.
        const double copy =
            kernel >= 0 ? counter("kernel", "memcpy_ms") : counter("memcpy", "memcpy_ms");
        const double fresh = call >= 0 ? counter("call", "fresh_ms") : counter("fresh", "fresh_ms");
        const double pixman = counter("pixman", "pixman_ms"),
                     opencv = counter("opencv", "opencv_ms");
        // A memcpy or fresh time alone does not earn a row.
        if (kernel < 0 && call < 0 && pixman < 0 && opencv < 0) {
            if (row.method == nullptr)
                std::printf("%-30s (not registered by the loaded plug-ins)\n", label.c_str());
            continue;  // filtered out
        }
        // The ratios measured side by side, and c/peer chained from two
        // through the kernel.
        const double kernelOverCopy = counter("kernel", "k/mem");
        const double callOverKernel = counter("call", "c/k");
        const double callOverParts = counter("call", "c/(k+f)");
        // The larger ratio belongs to the faster peer: a kernel of 2 ms against 4 ms and 1 ms
        // gives 0.5 and 2.0, and 2.0 is kept. A missing peer is -1 and loses to a measured one.
        // With c/k at 1.5, c/peer below becomes 1.5 * 2.0 = 3.0.
        const double kernelOverPeer =
            std::max(counter("pixman", "k/peer"), counter("opencv", "k/peer"));
        std::string callText = Ms(call);
        // Without a time, a recorded error shows as nil, while a call that simply did not run
        // keeps its dash.
        if (call < 0 && !r.Error(row.key + "/call").empty()) callText = "nil";
        std::printf(kLine, label.c_str(), row.kernel.run ? OriginName(row.kernel.origin) : "-",
                    Ms(kernel).c_str(), callText.c_str(), Ms(copy).c_str(), Ms(fresh).c_str(),
                    Ms(pixman).c_str(), Ms(opencv).c_str(), Ratio(kernelOverCopy).c_str(),
                    Ratio(counter("call", "c/mem")).c_str(), Ratio(callOverParts).c_str(),
                    Ratio(kernelOverPeer).c_str(),
                    Ratio(Times(callOverKernel, kernelOverPeer)).c_str());
    }
    std::printf(
        "\norigin: plug-in = the plug-in's row routine compiled in from its sources; stand-in = "
        "the bench's own\nrow walk with the plug-in's public formula (the plug-in keeps that "
        "routine private); host = the\nhost's own depth conversion, which drawPicturePrimitive "
        "runs for EnsurePictureBits and\nEnsurePictureCompatible; '-' = a depth the method "
        "refuses; nil: the method answers nil at that depth.\n");
}

}  // namespace vok::bench
