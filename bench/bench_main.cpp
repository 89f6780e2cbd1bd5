// vok_bench: every picture method of the plug-ins on a large 32-bit picture
// (2048 x 2048 unless --size=N), measured side by side with memcpy of the
// bytes of its result and with the equivalent operation of pixman, or a plain
// C++ loop where pixman has none; a summary table of the ratios follows the
// benchmark output. Methods that no loaded plug-in registered are skipped.
//
//   vok_bench [--size=N] [Google Benchmark options, e.g. --benchmark_filter=Rotate]
//
// Every timed call makes its result in fresh memory (the plug-ins through the
// host's newPicture, the peers with calloc or pixman), as the methods return
// new pictures; memcpy copies between buffers made beforehand, so its column
// is the memory bandwidth floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_host.h"
#include "peers.h"

namespace vok::bench {
namespace {

using host::Value;

struct Case {
    std::string label;   // what is measured, e.g. "RotatePicture 30 deg bilinear"
    std::string method;  // the registered method called
    std::vector<Value> arguments;
    size_t resultBytes = 0;  // what memcpy copies
    std::string peer;        // "pixman ..." or "plain loop"
    std::function<void()> runPeer;
    const host::RegisteredMethod *registered = nullptr;
};

// Everything the cases work on, made once.
struct Pictures {
    Pictures(BenchHost &h, int32_t size)
        : source(h.Picture(size, size, 32)),
          fill(h.Picture(size / 2, size / 2, 32)),
          monochrome(h.Picture(size, size, 1)),
          framed(h.Picture(size, size, 32, size / 8, kFrame)),
          plainSource(h.Plain(source)),
          plainFill(h.Plain(fill)),
          plainMonochrome(h.Plain(monochrome)),
          plainFramed(h.Plain(framed)) {}

    static constexpr uint32_t kFrame = 0xFFFFFF;
    VokPicture source, fill, monochrome, framed;
    PlainPicture plainSource, plainFill, plainMonochrome, plainFramed;
};

size_t Bytes32(int64_t width, int64_t height) { return static_cast<size_t>(width * height * 4); }

std::vector<Case> MakeCases(BenchHost &h, Pictures &p, int32_t size) {
    const Value src = Value::Object(p.source);
    const Value nil = Value::Object(nullptr);
    const size_t same = Bytes32(size, size);
    const int32_t large = size * 3 / 2;
    const PlainPicture &plain = p.plainSource;
    // The box that rotating by 30 degrees needs, for memcpy's share.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const size_t turned = Bytes32(static_cast<int64_t>(std::ceil(size * (c + s))),
                                  static_cast<int64_t>(std::ceil(size * (c + s))));
    const int32_t inner = size - 2 * (size / 8);

    std::vector<Case> cases = {
        {"InvertPicture",
         "InvertPicture",
         {src, nil, nil},
         same,
         "plain loop",
         [&] { PlainInvert(plain); }},
        {"GrayScale type 0",
         "GrayScale",
         {src, Value::Int(0), nil, nil},
         same,
         "plain loop",
         [&] { PlainGrayScale(plain); }},
        {"Brightness +40",
         "Brightness",
         {src, Value::Int(40), nil, nil},
         same,
         "pixman add solid",
         [&] { PixmanAddSolid(plain, 40, 40, 40); }},
        {"Contrast 50",
         "Contrast",
         {src, Value::Int(50), nil, nil},
         same,
         "plain loop",
         [&] { PlainContrast(plain, 50); }},
        {"ColorFilter 10,20,30",
         "ColorFilter",
         {src, Value::Int(10), Value::Int(20), Value::Int(30), nil, nil},
         same,
         "pixman add solid",
         [&] { PixmanAddSolid(plain, 10, 20, 30); }},
        {"Blend half-size fill 0.5",
         "Blend",
         {src, Value::Object(p.fill), Value::Dbl(0.5), nil,
          Value::Object(h.Point(size / 4, size / 4)), nil, nil},
         same,
         "pixman over, solid mask",
         [&, size] { PixmanBlend(plain, p.plainFill, size / 4, size / 4, 0.5); }},
        {"EnsurePictureBits 32 to 24",
         "EnsurePictureBits",
         {src, Value::Int(24)},
         same / 4 * 3,
         "pixman src to r8g8b8",
         [&] { PixmanTo24Bits(plain); }},
        {"EnsurePictureCompatible 1 bit",
         "EnsurePictureCompatible",
         {Value::Object(p.monochrome)},
         same,
         "plain loop",
         [&] { PlainExpandMonochrome(p.plainMonochrome); }},
        {"MotionBlur 8 steps linear",
         "MotionBlur",
         {src, Value::Int(8), Value::Dbl(0.0), Value::Int(1), Value::Int(0), nil, nil},
         same,
         "pixman 1x7 convolution",
         [&] { PixmanVerticalBlur(plain, 7); }},
        {"BilinearScale x1.5",
         "BilinearScale",
         {src, Value::Int(large), Value::Int(large), nil},
         Bytes32(large, large),
         "pixman bilinear",
         [&, large] { PixmanScale(plain, large, large); }},
        {"StretchHorizontal x1.5",
         "StretchHorizontal",
         {src, Value::Int(large), nil},
         Bytes32(large, size),
         "pixman bilinear",
         [&, large, size] { PixmanScale(plain, large, size); }},
        {"StretchVertical x1.5",
         "StretchVertical",
         {src, Value::Int(large), nil},
         Bytes32(size, large),
         "pixman bilinear",
         [&, large, size] { PixmanScale(plain, size, large); }},
        {"RotatePicture 30 deg bilinear",
         "RotatePicture",
         {src, Value::Dbl(30.0), Value::Colour(0), Value::Int(1), nil},
         turned,
         "pixman bilinear",
         [&] { PixmanRotate(plain, 30.0, true); }},
        {"RotatePicture 30 deg nearest",
         "RotatePicture",
         {src, Value::Dbl(30.0), Value::Colour(0), Value::Int(0), nil},
         turned,
         "pixman nearest",
         [&] { PixmanRotate(plain, 30.0, false); }},
        {"RotatePicture 90 deg",
         "RotatePicture",
         {src, Value::Dbl(90.0), Value::Colour(0), Value::Int(0), nil},
         same,
         "pixman nearest",
         [&] { PixmanRotate(plain, 90.0, false); }},
        {"FlipHorizontal",
         "FlipHorizontal",
         {src, nil},
         same,
         "pixman nearest",
         [&] { PixmanFlip(plain, true); }},
        {"FlipVertical",
         "FlipVertical",
         {src, nil},
         same,
         "pixman nearest",
         [&] { PixmanFlip(plain, false); }},
        {"NTSCColorFilter",
         "NTSCColorFilter",
         {src, nil, nil},
         same,
         "plain loop",
         [&] { PlainStudioRange(plain); }},
        {"TrimPicture 1/8 frame",
         "TrimPicture",
         {Value::Object(p.framed), Value::Colour(Pictures::kFrame), Value::Int(0), nil},
         Bytes32(inner, inner),
         "plain loop",
         [&] { PlainTrim(p.plainFramed, Pictures::kFrame); }},
    };
    for (auto &c : cases) c.registered = h.Method(c.method);
    return cases;
}

// ---- Measuring -----------------------------------------------------------------------

// Buffers for memcpy, touched once so that no page fault is timed.
struct CopyBuffers {
    explicit CopyBuffers(size_t bytes) : from(bytes, 0x5A), to(bytes, 0) {}
    std::vector<uint8_t> from, to;
};

const char *kColumns[] = {"vok", "memcpy", "peer"};

// Keeps the time per call (ms) of every run, by the name it was registered under.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred) {
                errors_[run.run_name.function_name] = run.error_message;
                continue;
            }
            bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (run.run_type == Run::RT_Aggregate && !mean) continue;
            std::string name = run.run_name.function_name;
            if (mean || times_.count(name) == 0) times_[name] = run.GetAdjustedRealTime();
        }
    }
    // Negative when the run did not happen.
    double Time(const std::string &name) const {
        auto it = times_.find(name);
        return it == times_.end() ? -1.0 : it->second;
    }

    // Empty when the run did not fail.
    std::string Error(const std::string &name) const {
        auto it = errors_.find(name);
        return it == errors_.end() ? std::string() : it->second;
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, std::string> errors_;
};

std::string Name(const Case &c, int column) { return c.label + "/" + kColumns[column]; }

void PrintSummary(const std::vector<Case> &cases, const SummaryReporter &r, int32_t size) {
    std::printf(
        "\nPicture methods on a %d x %d 32-bit picture: time per call in ms, and how many times\n"
        "longer Vok takes than memcpy of the result's bytes and than the peer (below 1: "
        "faster).\n\n",
        size, size);
    std::printf("%-32s %9s %9s %8s  %-26s %9s %8s\n", "method", "vok ms", "memcpy ms", "x memcpy",
                "peer", "peer ms", "x peer");
    for (const Case &c : cases) {
        if (c.registered == nullptr) {
            std::printf("%-32s %9s   (not registered by the loaded plug-ins: skipped)\n",
                        c.label.c_str(), "-");
            continue;
        }
        double vok = r.Time(Name(c, 0)), copy = r.Time(Name(c, 1)), peer = r.Time(Name(c, 2));
        if (vok < 0) {
            std::string error = r.Error(Name(c, 0));
            if (!error.empty())
                std::printf("%-32s %9s   (%s)\n", c.label.c_str(), "-", error.c_str());
            continue;  // otherwise filtered out
        }
        auto ms = [](double t) {
            char b[32];
            if (t < 0)
                std::snprintf(b, sizeof b, "-");
            else
                std::snprintf(b, sizeof b, "%.3f", t);
            return std::string(b);
        };
        auto ratio = [vok](double t) {
            char b[32];
            if (t <= 0)
                std::snprintf(b, sizeof b, "-");
            else
                std::snprintf(b, sizeof b, "%.2f", vok / t);
            return std::string(b);
        };
        std::printf("%-32s %9s %9s %8s  %-26s %9s %8s\n", c.label.c_str(), ms(vok).c_str(),
                    ms(copy).c_str(), ratio(copy).c_str(), c.peer.c_str(), ms(peer).c_str(),
                    ratio(peer).c_str());
    }
    std::printf(
        "\n'plain loop' is a straightforward C++ loop written for this comparison, not a peer "
        "library.\n");
}

}  // namespace
}  // namespace vok::bench

int main(int argc, char **argv) {
    using namespace vok::bench;
    int32_t size = 2048;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--size=", 7) == 0)
            size = std::max(16, std::atoi(argv[i] + 7));
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 2;

    BenchHost h;
    Pictures pictures(h, size);
    std::vector<Case> cases = MakeCases(h, pictures, size);
    size_t largest = 0;
    for (const Case &c : cases) largest = std::max(largest, c.resultBytes);
    CopyBuffers buffers(largest);

    for (Case &c : cases) {
        if (c.registered == nullptr) continue;
        Case *k = &c;
        auto configure = [k](benchmark::internal::Benchmark *b) {
            b->Unit(benchmark::kMillisecond)->UseRealTime();
        };
        configure(
            benchmark::RegisterBenchmark(Name(c, 0).c_str(), [k, &h](benchmark::State &state) {
                for (auto _ : state)
                    if (!h.CallAndRelease(*k->registered, k->arguments)) {
                        state.SkipWithError("the method returned nil");
                        break;
                    }
                state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * k->resultBytes));
            }));
        configure(benchmark::RegisterBenchmark(
            Name(c, 1).c_str(), [k, &buffers](benchmark::State &state) {
                for (auto _ : state) {
                    std::memcpy(buffers.to.data(), buffers.from.data(), k->resultBytes);
                    benchmark::ClobberMemory();
                }
                state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * k->resultBytes));
            }));
        configure(benchmark::RegisterBenchmark(Name(c, 2).c_str(), [k](benchmark::State &state) {
            for (auto _ : state) k->runPeer();
            state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * k->resultBytes));
            state.SetLabel(k->peer);
        }));
    }

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(cases, reporter, size);
    benchmark::Shutdown();
    return 0;
}
