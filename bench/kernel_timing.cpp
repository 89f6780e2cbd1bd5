// vok_kernel_timing: the kernels of every case (kernel_cases.h) against memcpy
// of the same bytes, timed with std::chrono: each sample runs a kernel often
// enough to last kSampleSeconds and keeps the time per call; a row shows the
// median of the samples. One thread. Built natively and in the Windows build
// (Google Benchmark does not build for mingw), so the same kernels can be
// timed as a DLL's code runs under wine and natively.
//
//   vok_kernel_timing [--sizes=2048,4096] [--samples=N] [--filter=TEXT]
//                     [--tsv=FILE] [--compare=FILE]
//
// --tsv writes the medians as tab-separated lines (side, case, kernel ms,
// memcpy ms) as well; --compare reads such a file (the Windows build's, made
// under wine) and adds its times and the ratio of the two builds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "case_list.h"
#include "kernel_cases.h"

namespace vok::bench {
namespace {

constexpr double kSampleSeconds = 0.05;

struct Options {
    std::vector<int32_t> sizes = {2048, 4096};
    int samples = 7;
    std::string filter;
    std::string tsv;
    std::string compare;
};

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The median time per call of `run`, in milliseconds.
template <typename Run>
double MedianMs(int samples, Run &&run) {
    auto start = std::chrono::steady_clock::now();
    run();  // warm-up, and the calibration of the calls per sample
    const double once = Seconds(std::chrono::steady_clock::now() - start);
    const int calls = std::max(1, static_cast<int>(kSampleSeconds / std::max(once, 1e-9)));
    std::vector<double> times;
    for (int s = 0; s < samples; ++s) {
        start = std::chrono::steady_clock::now();
        for (int c = 0; c < calls; ++c) run();
        times.push_back(Seconds(std::chrono::steady_clock::now() - start) / calls * 1e3);
    }
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
}

// memcpy of `bytes` between buffers written beforehand.
class Copier {
public:
    double MedianMs(size_t bytes, int samples) {
        auto known = times_.find(bytes);
        if (known != times_.end()) return known->second;
        if (from_.size() < bytes) {
            from_.assign(bytes, 0x5A);
            to_.assign(bytes, 0);
        }
        double t = vok::bench::MedianMs(samples, [&] {
            std::memcpy(to_.data(), from_.data(), bytes);
            sink_ = sink_ + to_[bytes / 2];
        });
        times_[bytes] = t;
        return t;
    }

private:
    std::vector<unsigned char> from_, to_;
    std::map<size_t, double> times_;
    volatile unsigned char sink_ = 0;
};

struct Row {
    int32_t size;
    std::string key;
    std::string origin;
    double kernelMs;  // negative: no kernel
    double memcpyMs;
};

// Times of another build by "side key", from a --tsv file.
std::map<std::string, double> ReadOther(const std::string &path) {
    std::map<std::string, double> times;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string size, key, kernel;
        if (!std::getline(fields, size, '\t') || !std::getline(fields, key, '\t') ||
            !std::getline(fields, kernel, '\t'))
            continue;
        times[size + " " + key] = std::atof(kernel.c_str());
    }
    return times;
}

std::string Ms(double t) {
    char b[32];
    if (t < 0)
        std::snprintf(b, sizeof b, "-");
    else
        std::snprintf(b, sizeof b, "%.3f", t);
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

void PrintTable(const std::vector<Row> &rows, const std::map<std::string, double> &other,
                bool compare) {
#if defined(_WIN32)
    const char *build = "win32";
#else
    const char *build = "native";
#endif
    std::printf(
        "\nKernels (%s build, one thread): the row routine alone on pictures already made, "
        "result memory\nalready touched; median ms per call, and the ratio to memcpy of the "
        "result's bytes.\n",
        build);
    if (compare)
        std::printf(
            "win32 ms: the same kernel in the 32-bit Windows build under wine; "
            "win32/native: the ratio of the two.\n");
    std::printf("\n%-5s %-32s %-8s %9s %9s %8s", "side", "case", "origin", "kernel ms", "memcpy ms",
                "x memcpy");
    if (compare) std::printf(" %9s %8s %12s", "win32 ms", "x memcpy", "win32/native");
    std::printf("\n");
    for (const Row &r : rows) {
        std::printf("%-5d %-32s %-8s %9s %9s %8s", r.size, r.key.c_str(), r.origin.c_str(),
                    Ms(r.kernelMs).c_str(), Ms(r.memcpyMs).c_str(),
                    Ratio(r.kernelMs, r.memcpyMs).c_str());
        if (compare) {
            auto it = other.find(std::to_string(r.size) + " " + r.key);
            double w = it == other.end() ? -1.0 : it->second;
            std::printf(" %9s %8s %12s", Ms(w).c_str(), Ratio(w, r.memcpyMs).c_str(),
                        Ratio(w, r.kernelMs).c_str());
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
    Copier copier;
    for (int32_t size : options.sizes) {
        KernelSet kernels(size);
        for (const CaseInfo &info : AllCases()) {
            const std::string key = CaseKey(info);
            if (!options.filter.empty() && key.find(options.filter) == std::string::npos) continue;
            Kernel k = kernels.For(info);
            Row row{size, key, k.run ? OriginName(k.origin) : "-", -1.0, -1.0};
            if (k.run) {
                row.kernelMs = MedianMs(options.samples, k.run);
                row.memcpyMs = copier.MedianMs(ResultBytes(info, size), options.samples);
            }
            std::fprintf(stderr, "%d %s: %s ms\n", size, key.c_str(), Ms(row.kernelMs).c_str());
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
            std::fprintf(out, "%d\t%s\t%.6f\t%.6f\n", r.size, r.key.c_str(), r.kernelMs,
                         r.memcpyMs);
        std::fclose(out);
    }
    std::map<std::string, double> other;
    if (!options.compare.empty()) other = ReadOther(options.compare);
    PrintTable(rows, other, !options.compare.empty());
    return 0;
}
