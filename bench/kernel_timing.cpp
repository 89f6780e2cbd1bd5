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
//                     [--tsv=FILE] [--compare=FILE] [--partner=COMMAND]
//   vok_kernel_timing --serve
//
// --tsv writes the medians as tab-separated lines (side, case, kernel ms,
// memcpy ms, kernel over memcpy) as well; --compare reads such a file (the
// Windows build's, made under wine) and adds its times, its ratio to its own
// memcpy and the ratio of the two builds' kernels. --partner runs COMMAND, a
// vok_kernel_timing --serve (the Windows build under wine), and takes the
// other build's samples from it in turn with this one's, so that the ratio of
// the two builds is taken at one moment too: the same columns, the ratio the
// median of the samples' (see Serve).
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "case_list.h"
#include "kernel_cases.h"
#include "side_by_side.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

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
    std::string partner;
    bool serve = false;
};

// One sample: ms per call of the kernel and of memcpy.
struct Sample {
    double kernelMs = -1.0;
    double memcpyMs = -1.0;
};

// Medians over the samples: ms per call of the kernel and of memcpy, and of
// the ratio of the two within each sample.
struct Timing {
    double kernelMs = -1.0;
    double memcpyMs = -1.0;
    double ratio = -1.0;
};

Timing MedianOf(const std::vector<Sample> &samples) {
    std::vector<double> kernelMs, memcpyMs, ratios;
    for (const Sample &s : samples) {
        kernelMs.push_back(s.kernelMs);
        memcpyMs.push_back(s.memcpyMs);
        ratios.push_back(RatioOf(s.kernelMs, s.memcpyMs));
    }
    return {Median(kernelMs), Median(memcpyMs), Median(ratios)};
}

// A case's kernel and memcpy of its result's bytes timed side by side
// (side_by_side.h): each sample a number of rounds of both.
class CaseSampler {
public:
    CaseSampler(const std::function<void()> &kernel, const std::function<void()> &copy)
        : pair_({kernel, copy}) {
        pair_.Calibrate();
        const double round = std::max(pair_.RoundSeconds(), 1e-9);
        rounds_ = std::max({static_cast<int>(std::ceil(kSampleSeconds / round)), 1,
                            std::min(kSlowRounds, static_cast<int>(kSlowSampleSeconds / round))});
    }

    Sample Take() {
        pair_.Reset();
        for (int r = 0; r < rounds_; ++r) pair_.Round();
        return {pair_.Ms(0), pair_.Ms(1)};
    }

private:
    SideBySide pair_;
    int rounds_ = 1;
};

// --serve: samples for another process, which reads them from this one's
// standard output and writes its requests to its standard input, one line
// each: "case SIDE INDEX" (INDEX into AllCases()) answered "ok" or "none"
// (no kernel), then "sample" answered "KERNEL_MS MEMCPY_MS". The Windows
// build runs so under wine, beside the native build, so that the two take
// their samples in turn.
int Serve() {
    std::unique_ptr<KernelSet> kernels;
    std::unique_ptr<CaseSampler> sampler;
    char line[128];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        int size = 0, index = 0;
        if (std::sscanf(line, "case %d %d", &size, &index) == 2) {
            sampler.reset();  // before the pictures its kernel works on
            const std::vector<CaseInfo> &cases = AllCases();
            Kernel k;
            if (size >= 16 && index >= 0 && static_cast<size_t>(index) < cases.size()) {
                if (!kernels || kernels->size() != size) {
                    kernels.reset();
                    kernels = std::make_unique<KernelSet>(size);
                }
                k = kernels->For(cases[static_cast<size_t>(index)]);
            }
            if (k.run)
                sampler = std::make_unique<CaseSampler>(
                    k.run, kernels->Copy(cases[static_cast<size_t>(index)]));
            std::printf("%s\n", sampler ? "ok" : "none");
        } else if (std::strncmp(line, "sample", 6) == 0) {
            const Sample s = sampler ? sampler->Take() : Sample{};
            std::printf("%.6f %.6f\n", s.kernelMs, s.memcpyMs);
        } else {
            std::printf("?\n");
        }
        std::fflush(stdout);
    }
    return 0;
}

#if !defined(_WIN32)
// The process of --partner=COMMAND (run by /bin/sh, e.g. the Windows build
// under wine with --serve), asked for a sample after each of this one's. A
// partner that stops answering is given up: its figures are left out.
class Partner {
public:
    explicit Partner(const std::string &command) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0) return;
        if (pipe(fromChild) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        if (pid_ < 0) {
            close(toChild[1]);
            close(fromChild[0]);
            return;
        }
        to_ = fdopen(toChild[1], "w");
        from_ = fdopen(fromChild[0], "r");
    }
    ~Partner() {
        // The partner ends at the end of its input.
        if (to_ != nullptr) std::fclose(to_);
        if (from_ != nullptr) std::fclose(from_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }

    // Asks the partner to ready case `index` of AllCases(); false when it has
    // no kernel for it or does not answer.
    bool Prepare(int32_t size, size_t index) {
        char answer[64];
        return Ask("case " + std::to_string(size) + " " + std::to_string(index), answer,
                   sizeof answer) &&
               std::strncmp(answer, "ok", 2) == 0;
    }
    // One sample of the case readied; false when the partner does not answer.
    bool Take(Sample *sample) {
        char answer[64];
        return Ask("sample", answer, sizeof answer) &&
               std::sscanf(answer, "%lf %lf", &sample->kernelMs, &sample->memcpyMs) == 2;
    }

private:
    bool Ask(const std::string &request, char *answer, int size) {
        if (to_ == nullptr || from_ == nullptr) return false;
        if (std::fprintf(to_, "%s\n", request.c_str()) < 0 || std::fflush(to_) != 0 ||
            std::fgets(answer, size, from_) == nullptr) {
            std::fclose(to_);
            to_ = nullptr;
            return false;
        }
        return true;
    }

    pid_t pid_ = -1;
    FILE *to_ = nullptr;
    FILE *from_ = nullptr;
};
#else
// The Windows build takes no partner.
class Partner {
public:
    explicit Partner(const std::string &) {}
    bool Prepare(int32_t, size_t) { return false; }
    bool Take(Sample *) { return false; }
};
#endif

struct Row {
    int32_t size;
    std::string key;
    std::string origin;
    Timing timing;  // negative figures: no kernel
    // The other build's (--partner or --compare), and its kernel's time over
    // this one's.
    Timing other;
    double otherOverThis = -1.0;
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

// How the other build's figures were had, for the table's heading.
enum class Other { None, Partner, Compare };

void PrintTable(const std::vector<Row> &rows, Other other) {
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
    if (other != Other::None)
        std::printf(
            "win32 ms: the same kernel in the 32-bit Windows build under wine, x memcpy against "
            "that build's\nown memcpy; win32/native: %s\n",
            other == Other::Partner
                ? "the median ratio of the two kernels' times, the two builds' samples\ntaken in "
                  "turn."
                : "the ratio of the two kernels' times, from runs apart.");
    std::printf("\n%-5s %-32s %-8s %9s %9s %8s", "side", "case", "origin", "kernel ms", "memcpy ms",
                "x memcpy");
    if (other != Other::None) std::printf(" %9s %8s %12s", "win32 ms", "x memcpy", "win32/native");
    std::printf("\n");
    for (const Row &r : rows) {
        const Timing &t = r.timing;
        std::printf("%-5d %-32s %-8s %9s %9s %8s", r.size, r.key.c_str(), r.origin.c_str(),
                    Ms(t.kernelMs).c_str(), Ms(t.memcpyMs).c_str(), Ratio(t.ratio).c_str());
        if (other != Other::None)
            std::printf(" %9s %8s %12s", Ms(r.other.kernelMs).c_str(), Ratio(r.other.ratio).c_str(),
                        Ratio(r.otherOverThis).c_str());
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
        } else if (const char *v = value("--partner=")) {
            o.partner = v;
        } else if (a == "--serve") {
            o.serve = true;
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
    if (options.serve) return Serve();
#if !defined(_WIN32)
    // A partner that has gone is not to end this process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    std::unique_ptr<Partner> partner;
    if (!options.partner.empty()) partner = std::make_unique<Partner>(options.partner);
    std::vector<Row> rows;
    const std::vector<CaseInfo> &cases = AllCases();
    for (int32_t size : options.sizes) {
        KernelSet kernels(size);
        for (size_t index = 0; index < cases.size(); ++index) {
            const CaseInfo &info = cases[index];
            const std::string key = CaseKey(info);
            if (!options.filter.empty() && key.find(options.filter) == std::string::npos) continue;
            Kernel k = kernels.For(info);
            Row row{size, key, k.run ? OriginName(k.origin) : "-", Timing{}, Timing{}, -1.0};
            if (k.run) {
                CaseSampler sampler(k.run, kernels.Copy(info));
                std::vector<Sample> own, others;
                std::vector<double> across;
                bool paired = partner && partner->Prepare(size, index);
                for (int s = 0; s < options.samples; ++s) {
                    own.push_back(sampler.Take());
                    Sample theirs;
                    if (paired && (paired = partner->Take(&theirs))) {
                        others.push_back(theirs);
                        across.push_back(RatioOf(theirs.kernelMs, own.back().kernelMs));
                    }
                }
                row.timing = MedianOf(own);
                if (!others.empty()) {
                    row.other = MedianOf(others);
                    row.otherOverThis = Median(across);
                }
            }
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
    Other other = options.partner.empty() ? Other::None : Other::Partner;
    if (!options.compare.empty()) {
        const std::map<std::string, Timing> read = ReadOther(options.compare);
        for (Row &r : rows) {
            auto it = read.find(std::to_string(r.size) + " " + r.key);
            if (it == read.end()) continue;
            r.other = it->second;
            r.otherOverThis = RatioOf(r.other.kernelMs, r.timing.kernelMs);
        }
        other = Other::Compare;
    }
    PrintTable(rows, other);
    return 0;
}
