// vok_bench: every case of case_list.h (each picture method at 32 and 24
// bits, on 2048 x 2048 and 4096 x 4096 pictures unless --sizes=...), one
// thread, measured side by side in one run:
//   kernel  the row routine alone (kernel_cases.h): pictures already made,
//           result memory already touched
//   call    the whole call through the substitute host, which makes the
//           result in fresh memory, as the methods return new pictures
//   memcpy  of the result's bytes between buffers written beforehand: the
//           memory bandwidth floor
//   fresh   a new picture of the result's size and depth made through the
//           host as newPicture makes one, and released once two more are
//           made (so that its memory is as cold as a call's result's): what
//           a call pays for its result's fresh memory
//   pixman, opencv  the nearest operation of each library, result in fresh
//           memory (OpenCV with one thread)
// A table of medians and ratios follows the benchmark output.
//
//   vok_bench [--sizes=2048,4096] [Google Benchmark options]
// scripts/bench.sh passes --benchmark_repetitions and asks for aggregates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_host.h"
#include "case_list.h"
#include "kernel_cases.h"
#include "peers.h"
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

// memcpy's buffers, written once so that no page fault is timed.
struct CopyBuffers {
    explicit CopyBuffers(size_t bytes) : from(bytes, 0x5A), to(bytes, 0) {}
    std::vector<uint8_t> from, to;
};

void Configure(benchmark::internal::Benchmark *b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime();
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
    size_t largest = 0;
    for (int32_t size : sizes) {
        kernelSets.push_back(std::make_unique<KernelSet>(size));
        hostPictures.push_back(std::make_unique<HostPictures>(h, size));
        KernelSet &kernels = *kernelSets.back();
        for (const CaseInfo &info : AllCases()) {
            auto row = std::make_unique<TableRow>();
            row->size = size;
            row->info = info;
            row->key = std::to_string(size) + "/" + CaseKey(info);
            row->resultBytes = ResultBytes(info, size);
            row->method = h.Method(info.method);
            row->arguments = CallArguments(info, *hostPictures.back(), size);
            row->kernel = kernels.For(info);
            row->pixman = PixmanPeer(info, kernels.sources());
            row->opencv = OpenCvPeer(info, kernels.sources());
            largest = std::max(largest, row->resultBytes);
            rows.push_back(std::move(row));
        }
    }
    CopyBuffers buffers(largest);

    for (auto &owned : rows) {
        TableRow *r = owned.get();
        if (r->kernel.run)
            Configure(benchmark::RegisterBenchmark(
                (r->key + "/kernel").c_str(), [r](benchmark::State &state) {
                    for (auto _ : state) r->kernel.run();
                    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r->resultBytes));
                }));
        if (r->method != nullptr)
            Configure(benchmark::RegisterBenchmark(
                (r->key + "/call").c_str(), [r, &h](benchmark::State &state) {
                    for (auto _ : state)
                        if (!h.CallAndRelease(*r->method, r->arguments)) {
                            state.SkipWithError("the method returned nil");
                            break;
                        }
                    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r->resultBytes));
                }));
        if (r->pixman.run)
            Configure(benchmark::RegisterBenchmark((r->key + "/pixman").c_str(),
                                                   [r](benchmark::State &state) {
                                                       for (auto _ : state) r->pixman.run();
                                                       state.SetLabel(r->pixman.operation);
                                                   }));
        if (r->opencv.run)
            Configure(benchmark::RegisterBenchmark((r->key + "/opencv").c_str(),
                                                   [r](benchmark::State &state) {
                                                       for (auto _ : state) r->opencv.run();
                                                       state.SetLabel(r->opencv.operation);
                                                   }));
        const size_t bytes = r->resultBytes;
        Configure(benchmark::RegisterBenchmark(
            (r->key + "/memcpy").c_str(), [bytes, &buffers](benchmark::State &state) {
                for (auto _ : state) {
                    std::memcpy(buffers.to.data(), buffers.from.data(), bytes);
                    benchmark::ClobberMemory();
                }
                state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
            }));
        const Extent e = ResultExtent(r->info.id, r->size);
        const int32_t depth = r->info.resultDepth;
        Configure(benchmark::RegisterBenchmark((r->key + "/fresh").c_str(),
                                               [e, depth, &h](benchmark::State &state) {
                                                   for (auto _ : state)
                                                       h.FreshPicture(e.width, e.height, depth);
                                               }));
    }

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(rows, reporter);
    benchmark::Shutdown();
    return 0;
}
