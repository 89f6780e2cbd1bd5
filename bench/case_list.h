// The cases every benchmark of bench/ measures: one picture method with fixed
// arguments, at one source depth, on a square source of one side. The kernel
// harness, the whole-call benchmark and the peers all key their rows on this
// list, so their tables line up. Portable: no host, no benchmark library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vok::bench {

enum class CaseId {
    Invert,
    GreyLuminance,
    Brightness,
    Contrast,
    ColorFilter,
    Blend,
    Bits32To24,
    Bits24To32,
    Compatible1Bit,
    BlurLinear,
    BlurSpin,
    BlurSpinFar,
    BlurZoom,
    ScaleUp,
    ScaleDown,
    StretchHorizontal,
    StretchVertical,
    Rotate90,
    Rotate180,
    Rotate270,
    Rotate30Nearest,
    Rotate30Bilinear,
    FlipHorizontal,
    FlipVertical,
    NTSC,
    Trim,
};

// The arguments shared by the kernel and the call of each case.
constexpr int32_t kBrightnessValue = 40;
constexpr int32_t kContrastValue = 50;
constexpr int32_t kFilterRed = 10, kFilterGreen = 20, kFilterBlue = 30;
constexpr double kBlendOpacity = 0.5;
constexpr int32_t kBlurSteps = 10;
constexpr int32_t kBlurDistance = 1;
// A spin of distance 0 or 1 takes one sample a pixel (the even-distance rule
// makes 1 a 0), which measures the C library's atan2 and sincos alone; the
// far spin's samples go through the estimated positions.
constexpr int32_t kBlurFarDistance = 10;
inline int32_t BlurDistanceOf(CaseId id) {
    return id == CaseId::BlurSpinFar ? kBlurFarDistance : kBlurDistance;
}
constexpr double kGeneralTurnDegrees = 30.0;
// Trimming: a frame of side / 8 pixels of this colour around the picture.
constexpr uint32_t kTrimFrameColour = 0xFFFFFF;

struct CaseInfo {
    CaseId id;
    const char *label;    // e.g. "RotatePicture 30 nearest"
    const char *method;   // the registered method the call reaches
    int32_t sourceDepth;  // 32, 24 or 1
    int32_t resultDepth;  // of the result the method makes
};

// Every case at every depth it is measured in, in table order.
const std::vector<CaseInfo> &AllCases();

// Result sides for a source of side `size`.
struct Extent {
    int32_t width = 0;
    int32_t height = 0;
};
Extent ResultExtent(CaseId id, int32_t size);

// The bytes of the result's pixel rows (packed, no padding): what memcpy copies.
size_t ResultBytes(const CaseInfo &info, int32_t size);

// "InvertPicture (32)": label and source depth.
std::string CaseKey(const CaseInfo &info);

}  // namespace vok::bench
