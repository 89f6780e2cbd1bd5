// The memory of vok call on a 1024 x 1024 picture, as the host counts it:
// the high-water mark of picture memory is the source plus the result plus
// at most 64 KiB, and no other allocation of the command comes near a
// picture's size (every operator new of this executable is watched).
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>

#include "call_command.h"
#include "cli_error.h"
#include "cli_test_files.h"
#include "support.h"

namespace {

std::atomic<size_t> watchedFloor{~size_t{0}};  // allocations of at least this many bytes count
std::atomic<int> bigAllocations{0};

void *Allocate(size_t bytes) {
    if (bytes >= watchedFloor.load()) ++bigAllocations;
    void *p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void *operator new(size_t bytes) { return Allocate(bytes); }
void *operator new[](size_t bytes) { return Allocate(bytes); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }

namespace vok::test {
namespace {

constexpr int32_t kSide = 1024;
constexpr int64_t kSlack = 64 * 1024;
// Header and rows of a 32-bit picture as the host holds it.
constexpr int64_t PictureBytes(int64_t width, int64_t height) { return 40 + width * height * 4; }

struct MemoryCase {
    const char *label;
    const char *input;               // in.bmp, in.png or in.jpg
    std::vector<std::string> words;  // after the method and the input
    const char *method;
    const char *output;
    int32_t resultSide;
};

std::ostream &operator<<(std::ostream &out, const MemoryCase &c) { return out << c.label; }

class CallMemory : public HostTest, public ::testing::WithParamInterface<MemoryCase> {
protected:
    void SetUp() override {
        host_ = std::make_unique<host::Host>();
        H().LoadPlugin(PluginPath("VokEffects"));
        H().LoadPlugin(PluginPath("VokEffects3"));
        std::vector<uint8_t> rgb(size_t(kSide) * kSide * 3);
        // A smooth gradient, so the compressed files stay far below a picture.
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i / 3) % kSide / 4);
        WriteBytes(folder_.File("in.bmp"), HandMadeBmp(kSide, kSide, 32, true));
        WriteBytes(folder_.File("in.png"), MakePng(kSide, kSide, 3, rgb));
        WriteBytes(folder_.File("in.jpg"), MakeJpeg(kSide, kSide, 3, rgb));
    }
    TempFolder folder_;
};

TEST_P(CallMemory, PeakIsSourcePlusResultPlusASmallConstant) {
    const MemoryCase &c = GetParam();
    cli::ArgumentContext context(H());
    cli::CallRequest request;
    request.method = c.method;
    request.words.push_back(folder_.File(c.input));
    request.words.insert(request.words.end(), c.words.begin(), c.words.end());
    request.output = folder_.File(c.output);
    std::ostringstream out, err;

    const int64_t liveBefore = host::Host::PictureMemory().live;
    host::Host::ResetPictureMemoryPeak();
    bigAllocations = 0;
    watchedFloor = size_t(kSide) * kSide;  // a quarter of the source's bytes
    const int code = cli::PerformCall(context, request, out, err);
    watchedFloor = ~size_t{0};
    const host::PictureMemoryUse use = host::Host::PictureMemory();

    ASSERT_EQ(code, cli::kExitSuccess) << err.str();
    const int64_t sourceAndResult =
        PictureBytes(kSide, kSide) + PictureBytes(c.resultSide, c.resultSide);
    EXPECT_GE(use.peak - liveBefore, sourceAndResult);
    EXPECT_LE(use.peak - liveBefore, sourceAndResult + kSlack);
    EXPECT_EQ(use.allocations, 2);  // the source and the result, nothing else
    EXPECT_EQ(use.live, liveBefore);
    EXPECT_EQ(bigAllocations.load(), 0);
    EXPECT_GT(ReadBytes(request.output).size(), size_t(1000));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CallMemory,
    ::testing::Values(
        MemoryCase{"InvertBmpToBmp", "in.bmp", {"nil", "nil"}, "InvertPicture", "out.bmp", kSide},
        MemoryCase{"InvertPngToPng", "in.png", {"nil", "nil"}, "InvertPicture", "out.png", kSide},
        MemoryCase{"InvertJpegToJpeg", "in.jpg", {"nil", "nil"}, "InvertPicture", "out.jpg", kSide},
        MemoryCase{
            "ScaleBmpToBmp", "in.bmp", {"1536", "1536", "nil"}, "BilinearScale", "out.bmp", 1536}),
    [](const ::testing::TestParamInfo<MemoryCase> &info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vok::test
