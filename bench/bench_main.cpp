// vok_bench: every case of case_list.h (each picture method at 32 and 24
// bits, on 2048 x 2048 and 4096 x 4096 pictures unless --sizes=...), one
// thread, measured side by side in one run:
//   kernel  the row routine alone (kernel_cases.h): pictures already made,
//           result memory already touched
//   call    the whole call through the substitute host, which makes the
//           result in fresh memory, as the methods return new pictures
//   memcpy  of the result's bytes, from the kernel's source into the
//           kernel's result memory: the memory bandwidth floor
//   fresh   a new picture of the result's size and depth made through the
//           host as newPicture makes one and released: what a call pays for
//           its result's fresh memory
//   pixman, opencv  the nearest operation of each library, result in fresh
//           memory (OpenCV with one thread)
// Each is timed in rounds with partners (side_by_side.h): the kernel with
// memcpy; the call with the kernel, fresh, the kernel again and memcpy; each
// peer with the kernel. Each ratio of the table but c/peer is taken within a repetition of
// one such group (c/peer is chained through the kernel from two), and the
// table shows medians over repetitions.
//
//   vok_bench [--sizes=2048,4096] [Google Benchmark options]
// scripts/bench.sh passes --benchmark_repetitions and asks for aggregates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_host.h"
#include "case_list.h"
#include "kernel_cases.h"
#include "peers.h"
#include "side_by_side.h"
#include "summary.h"

namespace vok::bench {
namespace {

using host::Value;

// The host pictures the calls of one side work on.
struct HostPictures {
    HostPictures(BenchHost &h, int32_t size)
        : source32(h.Picture(size, size, 32)),
          source24(h.Picture(size, size, 24)),
          fill32(h.Picture(size / 2, size / 2, 32)),
          fill24(h.Picture(size / 2, size / 2, 24)),
          framed32(h.Picture(size, size, 32, size / 8, kTrimFrameColour)),
          framed24(h.Picture(size, size, 24, size / 8, kTrimFrameColour)),
          monochrome(h.Picture(size, size, 1)),
          location(h.Point(size / 4, size / 4)) {}

    VokPicture source32, source24, fill32, fill24, framed32, framed24, monochrome;
    VokObject location;
};

// The arguments of the call of `info`, in declaration order.
std::vector<Value> CallArguments(const CaseInfo &info, const HostPictures &p, int32_t size) {
    const bool wide = info.sourceDepth == 32;
    const Value src = Value::Object(wide ? p.source32 : p.source24);
    const Value nil = Value::Object(nullptr);
    const Extent e = ResultExtent(info.id, size);
    auto blur = [&](int32_t type) {
        return std::vector<Value>{src,
                                  Value::Int(kBlurSteps),
                                  Value::Dbl(0.0),
                                  Value::Int(BlurDistanceOf(info.id)),
                                  Value::Int(type),
                                  nil,
                                  nil};
    };
    auto turn = [&](double degrees, int32_t method) {
        return std::vector<Value>{src, Value::Dbl(degrees), Value::Colour(0), Value::Int(method),
                                  nil};
    };
    switch (info.id) {
        case CaseId::Invert:
            return {src, nil, nil};
        case CaseId::GreyLuminance:
            return {src, Value::Int(0), nil, nil};
        case CaseId::Brightness:
            return {src, Value::Int(kBrightnessValue), nil, nil};
        case CaseId::Contrast:
            return {src, Value::Int(kContrastValue), nil, nil};
        case CaseId::ColorFilter:
            return {
                src, Value::Int(kFilterRed), Value::Int(kFilterGreen), Value::Int(kFilterBlue), nil,
                nil};
        case CaseId::Blend:
            return {src,
                    Value::Object(wide ? p.fill32 : p.fill24),
                    Value::Dbl(kBlendOpacity),
                    nil,
                    Value::Object(p.location),
                    nil,
                    nil};
        case CaseId::Bits32To24:
        case CaseId::Bits24To32:
            return {src, Value::Int(info.resultDepth)};
        case CaseId::Compatible1Bit:
            return {Value::Object(p.monochrome)};
        case CaseId::BlurLinear:
            return blur(0);
        case CaseId::BlurSpin:
        case CaseId::BlurSpinFar:
            return blur(1);
        case CaseId::BlurZoom:
            return blur(2);
        case CaseId::ScaleUp:
        case CaseId::ScaleDown:
            return {src, Value::Int(e.width), Value::Int(e.height), nil};
        case CaseId::StretchHorizontal:
            return {src, Value::Int(e.width), nil};
        case CaseId::StretchVertical:
            return {src, Value::Int(e.height), nil};
        case CaseId::Rotate90:
            return turn(90.0, 0);
        case CaseId::Rotate180:
            return turn(180.0, 0);
        case CaseId::Rotate270:
            return turn(270.0, 0);
        case CaseId::Rotate30Nearest:
            return turn(kGeneralTurnDegrees, 0);
        case CaseId::Rotate30Bilinear:
            return turn(kGeneralTurnDegrees, 1);
        case CaseId::FlipHorizontal:
        case CaseId::FlipVertical:
            return {src, nil};
        case CaseId::NTSC:
            return {src, nil, nil};
        case CaseId::Trim:
            return {Value::Object(wide ? p.framed32 : p.framed24), Value::Colour(kTrimFrameColour),
                    Value::Int(0), nil};
    }
    return {};
}

// A routine of a benchmark, named for its counter "<name>_ms"; routines of
// one name are timed together.
struct Side {
    std::string name;
    std::function<void()> run;  // empty: not there (the case has no kernel)
};
// A counter "<name>": the time of the routines named `over` over the sum of
// the times of those named in `under`, within one repetition.
struct RatioCounter {
    std::string name;
    std::string over;
    std::vector<std::string> under;
};

// Registers "<key>/<name>": `sides` timed side by side (side_by_side.h),
// reported as one counter "<side>_ms" (ms per call within the repetition)
// for each name there and one for each ratio whose routines are all there.
// The benchmark's own time is that of a round of them all. `failed`, when
// given, is set by a side that got nil; the benchmark then reports an
// error. The fresh pictures another benchmark held are released first.
void RegisterSides(BenchHost &h, const std::string &key, const std::string &name,
                   const std::vector<Side> &sides, std::vector<RatioCounter> ratios,
                   SideBySide::Calls calls, std::shared_ptr<bool> failed = nullptr,
                   const char *label = nullptr) {
    std::vector<std::function<void()>> runs;
    std::map<std::string, std::vector<size_t>> named;
    for (const Side &s : sides) {
        named[s.name].push_back(runs.size());
        runs.push_back(s.run);
    }
    auto timed = std::make_shared<SideBySide>(std::move(runs), calls);
    benchmark::RegisterBenchmark(
        (key + "/" + name).c_str(),
        [&h, timed, named, ratios, failed, label](benchmark::State &state) {
            h.ReleaseFreshPictures();
            timed->Reset();
            for (auto _ : state) {
                timed->Round();
                if (failed && *failed) {
                    state.SkipWithError("the method returned nil");
                    break;
                }
            }
            if (failed && *failed) return;
            auto ms = [&](const std::string &side) {
                auto it = named.find(side);
                return it == named.end() ? -1.0 : timed->Ms(it->second);
            };
            for (const auto &side : named)
                if (ms(side.first) >= 0) state.counters[side.first + "_ms"] = ms(side.first);
            for (const RatioCounter &ratio : ratios) {
                double under = 0.0;
                for (const std::string &side : ratio.under)
                    under = under < 0 || ms(side) < 0 ? -1.0 : under + ms(side);
                const double value = under < 0 ? -1.0 : RatioOf(ms(ratio.over), under);
                if (value >= 0) state.counters[ratio.name] = value;
            }
            if (label != nullptr) state.SetLabel(label);
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// New pictures of the largest result of each side made and released for a
// moment before anything is timed: the process's first large mappings cost
// the system far more than later ones.
void WarmUp(BenchHost &h, const std::vector<int32_t> &sizes) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    do {
        for (int32_t size : sizes) {
            const Extent e = ResultExtent(CaseId::ScaleUp, size);
            h.FreshPicture(e.width, e.height, 32);
        }
    } while (std::chrono::steady_clock::now() < until);
}

std::vector<int32_t> ParseSizes(const char *list) {
    std::vector<int32_t> sizes;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) sizes.push_back(std::max(16, std::atoi(item.c_str())));
    return sizes;
}

}  // namespace
}  // namespace vok::bench

int main(int argc, char **argv) {
    using namespace vok::bench;
    std::vector<int32_t> sizes = {2048, 4096};
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sizes=", 8) == 0)
            sizes = ParseSizes(argv[i] + 8);
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 2;
    OpenCvSingleThread();

    BenchHost h;
    std::vector<std::unique_ptr<KernelSet>> kernelSets;
    std::vector<std::unique_ptr<HostPictures>> hostPictures;
    std::vector<std::unique_ptr<TableRow>> rows;
    for (int32_t size : sizes) {
        kernelSets.push_back(std::make_unique<KernelSet>(size));
        hostPictures.push_back(std::make_unique<HostPictures>(h, size));
        KernelSet &kernels = *kernelSets.back();
        for (const CaseInfo &info : AllCases()) {
            auto row = std::make_unique<TableRow>();
            row->size = size;
            row->info = info;
            row->key = std::to_string(size) + "/" + CaseKey(info);
            row->method = h.Method(info.method);
            row->arguments = CallArguments(info, *hostPictures.back(), size);
            row->kernel = kernels.For(info);
            row->copy = kernels.Copy(info);
            row->pixman = PixmanPeer(info, kernels.sources());
            row->opencv = OpenCvPeer(info, kernels.sources());
            rows.push_back(std::move(row));
        }
    }
    // Every benchmark times what it measures side by side with the case's
    // kernel (the kernel itself with memcpy of the result's bytes), so that
    // each ratio of the table is one of figures taken at the same moment, in
    // the same state of the machine.
    using Calls = SideBySide::Calls;
    for (auto &owned : rows) {
        TableRow *r = owned.get();
        const std::function<void()> kernel = r->kernel.run, copy = r->copy;
        const Extent e = ResultExtent(r->info.id, r->size);
        const int32_t depth = r->info.resultDepth;
        const std::function<void()> fresh = [e, depth, &h] {
            h.FreshPicture(e.width, e.height, depth);
        };
        if (kernel) {
            RegisterSides(h, r->key, "kernel", {{"kernel", kernel}, {"memcpy", copy}},
                          {{"k/mem", "kernel", {"memcpy"}}}, Calls::Balanced);
        } else {
            // Only what the columns show.
            RegisterSides(h, r->key, "memcpy", {{"memcpy", copy}}, {}, Calls::Balanced);
            RegisterSides(h, r->key, "fresh", {{"fresh", fresh}}, {}, Calls::Balanced);
        }
        if (r->method != nullptr) {
            // One call each a round, the pictures released at once, a kernel
            // after each: the call's result takes the block the fresh picture
            // left a kernel and a memcpy before, and the fresh picture the
            // block the call's result left a kernel before, so that both meet
            // their memory as cold (and a picture the system maps afresh as
            // long after the last was unmapped).
            auto failed = std::make_shared<bool>(false);
            const std::function<void()> call = [r, &h, failed] {
                if (!h.CallAndRelease(*r->method, r->arguments)) *failed = true;
            };
            const std::function<void()> released = [e, depth, &h] {
                h.FreshPicture(e.width, e.height, depth, BenchHost::Fresh::Released);
            };
            RegisterSides(h, r->key, "call",
                          {{"call", call},
                           {"kernel", kernel},
                           {"fresh", released},
                           {"kernel", kernel},
                           {"memcpy", copy}},
                          {{"c/k", "call", {"kernel"}},
                           {"c/(k+f)", "call", {"kernel", "fresh"}},
                           {"c/mem", "call", {"memcpy"}}},
                          Calls::One, failed);
        }
        for (const Peer *peer : {&r->pixman, &r->opencv}) {
            if (!peer->run) continue;
            const std::string name = peer == &r->pixman ? "pixman" : "opencv";
            RegisterSides(h, r->key, name, {{name, peer->run}, {"kernel", kernel}},
                          {{"k/peer", "kernel", {name}}}, Calls::Balanced, nullptr,
                          peer->operation);
        }
    }

    WarmUp(h, sizes);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(rows, reporter);
    benchmark::Shutdown();
    return 0;
}
