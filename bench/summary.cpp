#include "summary.h"

#include <algorithm>
#include <cstdio>

namespace vok::bench {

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
        if (aggregate || times_.count(name) == 0) times_[name] = run.GetAdjustedRealTime();
    }
}

double SummaryReporter::Time(const std::string &name) const {
    auto it = times_.find(name);
    return it == times_.end() ? -1.0 : it->second;
}

std::string SummaryReporter::Error(const std::string &name) const {
    auto it = errors_.find(name);
    return it == errors_.end() ? std::string() : it->second;
}

namespace {

std::string Ms(double t) {
    char b[32];
    if (t < 0)
        std::snprintf(b, sizeof b, "-");
    else
        std::snprintf(b, sizeof b, t < 10 ? "%.2f" : t < 1000 ? "%.1f" : "%.0f", t);
    return b;
}

std::string Ratio(double a, double b) {
    char r[32];
    if (a < 0 || b <= 0)
        std::snprintf(r, sizeof r, "-");
    else
        std::snprintf(r, sizeof r, "%.2f", a / b);
    return r;
}

const char *kHeader = "%-30s %-8s %8s %8s %8s %8s %8s %8s | %7s %7s %7s %7s %7s\n";
const char *kLine = "%-30s %-8s %8s %8s %8s %8s %8s %8s | %7s %7s %7s %7s %7s\n";

}  // namespace

void PrintSummary(const std::vector<std::unique_ptr<TableRow>> &rows, const SummaryReporter &r) {
    std::printf(
        "\nMedian ms per call, one thread. kernel: the row routine alone; call: the whole call "
        "through the host;\nmemcpy: the result's bytes; fresh: making and releasing a new picture "
        "of the result's size;\npixman, opencv: the nearest operation. k/mem, c/mem: kernel "
        "and call over memcpy;\nc/(k+f): call over kernel plus fresh; k/peer, c/peer: kernel and "
        "call over the faster of\npixman and OpenCV. Below 1: faster than the other.\n");
    int32_t size = -1;
    for (const auto &owned : rows) {
        const TableRow &row = *owned;
        if (row.size != size) {
            size = row.size;
            std::printf("\n%d x %d\n", size, size);
            std::printf(kHeader, "case", "origin", "kernel", "call", "memcpy", "fresh", "pixman",
                        "opencv", "k/mem", "c/mem", "c/(k+f)", "k/peer", "c/peer");
        }
        const std::string label = CaseKey(row.info);
        const double kernel = r.Time(row.key + "/kernel"), call = r.Time(row.key + "/call");
        const double copy = r.Time(row.key + "/memcpy"), fresh = r.Time(row.key + "/fresh");
        const double pixman = r.Time(row.key + "/pixman"), opencv = r.Time(row.key + "/opencv");
        double best = -1.0;
        for (double t : {pixman, opencv})
            if (t > 0 && (best < 0 || t < best)) best = t;
        if (kernel < 0 && call < 0 && pixman < 0 && opencv < 0) {
            if (row.method == nullptr)
                std::printf("%-30s (not registered by the loaded plug-ins)\n", label.c_str());
            continue;  // filtered out
        }
        std::string callText = Ms(call);
        if (call < 0 && !r.Error(row.key + "/call").empty()) callText = "nil";
        std::printf(kLine, label.c_str(), row.kernel.run ? OriginName(row.kernel.origin) : "-",
                    Ms(kernel).c_str(), callText.c_str(), Ms(copy).c_str(), Ms(fresh).c_str(),
                    Ms(pixman).c_str(), Ms(opencv).c_str(), Ratio(kernel, copy).c_str(),
                    Ratio(call, copy).c_str(),
                    Ratio(call, kernel < 0 ? -1.0 : kernel + std::max(fresh, 0.0)).c_str(),
                    Ratio(kernel, best).c_str(), Ratio(call, best).c_str());
    }
    std::printf(
        "\norigin: plug-in = the plug-in's row routine compiled in from its sources; stand-in = "
        "the bench's own\nrow walk with the plug-in's public formula (the plug-in keeps that "
        "routine private); host = the\nhost's own depth conversion, which drawPicturePrimitive "
        "runs for EnsurePictureBits and\nEnsurePictureCompatible; '-' = a depth the method "
        "refuses; nil: the method answers nil at that depth.\n");
}

}  // namespace vok::bench
