// vok_kernel_timing: the kernels of every case (kernel_cases.h) against memcpy
// of the same bytes, timed with std::chrono and side by side (side_by_side.h):
// each sample runs rounds of the kernel and memcpy for at least
// kSampleSeconds (and a few rounds for slow kernels) and keeps the time per
// call of each and their ratio; a row shows the medians of the samples. One
// thread. Built natively and in the Windows build (Google Benchmark does not
// build for mingw), so the same kernels can be timed as a DLL's code runs
// under wine and natively.
//
//   vok_kernel_timing [--sizes=2048,4096] [--samples=N] [--filter=TEXT]
//                     [--tsv=FILE] [--compare=FILE]
//
// --tsv writes the medians as tab-separated lines (side, case, kernel ms,
// memcpy ms, kernel over memcpy) as well; --compare reads such a file (the
// Windows build's, made under wine) and adds its times, its ratio to its own
// memcpy and the ratio of the two builds' kernels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "case_list.h"
#include "kernel_cases.h"
#include "side_by_side.h"

namespace vok::bench {
namespace {

// A sample lasts at least this long.
constexpr double kSampleSeconds = 0.05;
// A sample of a slow kernel holds kSlowRounds rounds where they fit in
// kSlowSampleSeconds (as many as fit otherwise, at least one), so that one
// disturbed call does not make a whole sample.
constexpr int kSlowRounds = 3;
constexpr double kSlowSampleSeconds = 0.6;

struct Options {
    std::vector<int32_t> sizes = {2048, 4096};
    int samples = 7;
    std::string filter;
    std::string tsv;
    std::string compare;
};

// Medians over the samples: ms per call of the kernel and of memcpy, and of
// the ratio of the two within each sample.
struct Timing {
    double kernelMs = -1.0;
    double memcpyMs = -1.0;
    double ratio = -1.0;
};

// The kernel and memcpy of the result's bytes timed side by side
// (side_by_side.h): each sample a number of rounds of both.
Timing TimeSideBySide(int samples, const std::function<void()> &kernel,
                      const std::function<void()> &copy) {
    SideBySide pair({kernel, copy});
    pair.Calibrate();
    const double round = std::max(pair.RoundSeconds(), 1e-9);
    const int rounds =
        std::max({static_cast<int>(std::ceil(kSampleSeconds / round)), 1,
                  std::min(kSlowRounds, static_cast<int>(kSlowSampleSeconds / round))});
    std::vector<double> kernelMs, memcpyMs, ratios;
    for (int s = 0; s < samples; ++s) {
        pair.Reset();
        for (int r = 0; r < rounds; ++r) pair.Round();
        kernelMs.push_back(pair.Ms(0));
        memcpyMs.push_back(pair.Ms(1));
        ratios.push_back(RatioOf(pair.Ms(0), pair.Ms(1)));
    }
    return {Median(kernelMs), Median(memcpyMs), Median(ratios)};
}

struct Row {
    int32_t size;
    std::string key;
    std::string origin;
    Timing timing;  // negative figures: no kernel
};

// Timings of another build by "side key", from a --tsv file.
std::map<std::string, Timing> ReadOther(const std::string &path) {
    std::map<std::string, Timing> timings;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string size, key, kernel, copy, ratio;
        if (!std::getline(fields, size, '\t') || !std::getline(fields, key, '\t') ||
            !std::getline(fields, kernel, '\t') || !std::getline(fields, copy, '\t') ||
            !std::getline(fields, ratio, '\t'))
            continue;
        timings[size + " " + key] = {std::atof(kernel.c_str()), std::atof(copy.c_str()),
                                     std::atof(ratio.c_str())};
    }
    return timings;
}

std::string Ms(double t) {
    char b[32];
    if (t < 0)
        std::snprintf(b, sizeof b, "-");
    else
        std::snprintf(b, sizeof b, "%.3f", t);
    return b;
}

std::string Ratio(double ratio) {
    char r[32];
    if (ratio < 0)
        std::snprintf(r, sizeof r, "-");
    else
        std::snprintf(r, sizeof r, "%.2f", ratio);
    return r;
}

std::string Ratio(double a, double b) { return Ratio(a < 0 || b <= 0 ? -1.0 : a / b); }

void PrintTable(const std::vector<Row> &rows, const std::map<std::string, Timing> &other,
                bool compare) {
#if defined(_WIN32)
    const char *build = "win32";
#else
    const char *build = "native";
#endif
    std::printf(
        "\nKernels (%s build, one thread): the row routine alone on pictures already made, "
        "result memory\nalready touched; median ms per call, and the median ratio to memcpy of "
        "the result's bytes,\ntimed alternately with the kernel in each sample.\n",
        build);
    if (compare)
        std::printf(
            "win32 ms: the same kernel in the 32-bit Windows build under wine, x memcpy against "
            "that build's\nown memcpy; win32/native: the ratio of the two kernels' times.\n");
    std::printf("\n%-5s %-32s %-8s %9s %9s %8s", "side", "case", "origin", "kernel ms", "memcpy ms",
                "x memcpy");
    if (compare) std::printf(" %9s %8s %12s", "win32 ms", "x memcpy", "win32/native");
    std::printf("\n");
    for (const Row &r : rows) {
        const Timing &t = r.timing;
        std::printf("%-5d %-32s %-8s %9s %9s %8s", r.size, r.key.c_str(), r.origin.c_str(),
                    Ms(t.kernelMs).c_str(), Ms(t.memcpyMs).c_str(), Ratio(t.ratio).c_str());
        if (compare) {
            auto it = other.find(std::to_string(r.size) + " " + r.key);
            const Timing w = it == other.end() ? Timing{} : it->second;
            std::printf(" %9s %8s %12s", Ms(w.kernelMs).c_str(), Ratio(w.ratio).c_str(),
                        Ratio(w.kernelMs, t.kernelMs).c_str());
        }
        std::printf("\n");
    }
    std::printf(
        "\norigin: plug-in = the plug-in's row routine compiled in from its sources; stand-in = "
        "the bench's\nown walk with the plug-in's public formula (the plug-in keeps that routine "
        "private); host = the\nhost's own depth conversion (EnsurePictureBits, "
        "EnsurePictureCompatible); '-' = a depth the\nmethod refuses.\n");
}

Options Parse(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char *name) -> const char * {
            size_t n = std::strlen(name);
            return a.compare(0, n, name) == 0 ? argv[i] + n : nullptr;
        };
        if (const char *v = value("--sizes=")) {
            o.sizes.clear();
            std::stringstream list(v);
            std::string item;
            while (std::getline(list, item, ','))
                o.sizes.push_back(std::max(16, std::atoi(item.c_str())));
        } else if (const char *v = value("--samples=")) {
            o.samples = std::max(1, std::atoi(v));
        } else if (const char *v = value("--filter=")) {
            o.filter = v;
        } else if (const char *v = value("--tsv=")) {
            o.tsv = v;
        } else if (const char *v = value("--compare=")) {
            o.compare = v;
        } else {
            std::fprintf(stderr, "vok_kernel_timing: unknown option %s\n", argv[i]);
            std::exit(2);
        }
    }
    return o;
}

}  // namespace
}  // namespace vok::bench

int main(int argc, char **argv) {
    using namespace vok::bench;
    const Options options = Parse(argc, argv);
    std::vector<Row> rows;
    for (int32_t size : options.sizes) {
        KernelSet kernels(size);
        for (const CaseInfo &info : AllCases()) {
            const std::string key = CaseKey(info);
            if (!options.filter.empty() && key.find(options.filter) == std::string::npos) continue;
            Kernel k = kernels.For(info);
            Row row{size, key, k.run ? OriginName(k.origin) : "-", Timing{}};
            if (k.run) row.timing = TimeSideBySide(options.samples, k.run, kernels.Copy(info));
            std::fprintf(stderr, "%d %s: %s ms\n", size, key.c_str(),
                         Ms(row.timing.kernelMs).c_str());
            rows.push_back(row);
        }
    }
    if (!options.tsv.empty()) {
        FILE *out = std::fopen(options.tsv.c_str(), "w");
        if (out == nullptr) {
            std::fprintf(stderr, "vok_kernel_timing: %s: cannot write\n", options.tsv.c_str());
            return 1;
        }
        for (const Row &r : rows)
            std::fprintf(out, "%d\t%s\t%.6f\t%.6f\t%.6f\n", r.size, r.key.c_str(),
                         r.timing.kernelMs, r.timing.memcpyMs, r.timing.ratio);
        std::fclose(out);
    }
    std::map<std::string, Timing> other;
    if (!options.compare.empty()) other = ReadOther(options.compare);
    PrintTable(rows, other, !options.compare.empty());
    return 0;
}
