/*
 * Builds the fixed table of benchmark cases and works out, for a case and a source side, the sides
 * of the result, its byte count and its row key. ResultBytes rests on ResultExtent, so a case
 * whose result differs in size from its source needs an entry there, or its memcpy is measured
 * over the wrong number of bytes. Everything here is plain arithmetic on the case and the side; no
 * picture is touched.
 */
#include "case_list.h"

#include <cmath>

namespace vok::bench {

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

// The list is built on the first call and never changed afterwards, so the reference and pointers
// into it stay valid until the program ends.
const std::vector<CaseInfo> &AllCases() {
    // Rotation and flips take 32-bit pictures only; their 24-bit rows show
    // that the method answers nil.
    static const std::vector<CaseInfo> cases = [] {
        // What a case has in common at both depths; the loops below add the depths.
        struct Row {
            CaseId id;
            const char *label;
            const char *method;
        };
        const Row both[] = {
            {CaseId::Invert, "InvertPicture", "InvertPicture"},
            {CaseId::GreyLuminance, "GrayScale type 0", "GrayScale"},
            {CaseId::Brightness, "Brightness +40", "Brightness"},
            {CaseId::Contrast, "Contrast 50", "Contrast"},
            {CaseId::ColorFilter, "ColorFilter 10,20,30", "ColorFilter"},
            {CaseId::Blend, "Blend half fill 0.5", "Blend"},
            {CaseId::BlurLinear, "MotionBlur linear 10", "MotionBlur"},
            {CaseId::BlurSpin, "MotionBlur spin 10", "MotionBlur"},
            {CaseId::BlurSpinFar, "MotionBlur spin 10 far", "MotionBlur"},
            {CaseId::BlurZoom, "MotionBlur zoom 10", "MotionBlur"},
            {CaseId::ScaleUp, "BilinearScale x1.5", "BilinearScale"},
            {CaseId::ScaleDown, "BilinearScale x2/3", "BilinearScale"},
            {CaseId::StretchHorizontal, "StretchHorizontal x1.5", "StretchHorizontal"},
            {CaseId::StretchVertical, "StretchVertical x1.5", "StretchVertical"},
            {CaseId::Rotate90, "RotatePicture 90", "RotatePicture"},
            {CaseId::Rotate180, "RotatePicture 180", "RotatePicture"},
            {CaseId::Rotate270, "RotatePicture 270", "RotatePicture"},
            {CaseId::Rotate30Nearest, "RotatePicture 30 nearest", "RotatePicture"},
            {CaseId::Rotate30Bilinear, "RotatePicture 30 bilinear", "RotatePicture"},
            {CaseId::FlipHorizontal, "FlipHorizontal", "FlipHorizontal"},
            {CaseId::FlipVertical, "FlipVertical", "FlipVertical"},
            {CaseId::NTSC, "NTSCColorFilter", "NTSCColorFilter"},
            {CaseId::Trim, "TrimPicture 1/8 frame", "TrimPicture"},
        };
        std::vector<CaseInfo> all;
        // Two passes over 23 rows plus three conversions give 49 cases, the 32-bit ones first.
        for (int32_t depth : {32, 24}) {
            for (const Row &r : both) {
                all.push_back({r.id, r.label, r.method, depth, depth});
                // The depth conversions sit after Blend, in the depth they start from.
                if (r.id == CaseId::Blend && depth == 32) {
                    all.push_back({CaseId::Bits32To24, "EnsurePictureBits to 24",
                                   "EnsurePictureBits", 32, 24});
                    // Filed in the 32-bit pass by its result's depth, as its source has 1 bit.
                    all.push_back({CaseId::Compatible1Bit, "EnsurePictureCompatible",
                                   "EnsurePictureCompatible", 1, 32});
                }
                if (r.id == CaseId::Blend && depth == 24)
                    all.push_back({CaseId::Bits24To32, "EnsurePictureBits to 32",
                                   "EnsurePictureBits", 24, 32});
            }
        }
        return all;
    }();
    return cases;
}

Extent ResultExtent(CaseId id, int32_t size) {
    // Multiplying before dividing keeps the fraction until the end, and division rounds down: a
    // side of 2048 gives 3072, 1365 and 1536. The product size * 3 has to fit in int32_t.
    const int32_t large = size * 3 / 2, small = size * 2 / 3, inner = size - 2 * (size / 8);
    switch (id) {
        case CaseId::ScaleUp:
            return {large, large};
        case CaseId::ScaleDown:
            return {small, small};
        case CaseId::StretchHorizontal:
            return {large, size};
        case CaseId::StretchVertical:
            return {size, large};
        case CaseId::Trim:
            return {inner, inner};
        case CaseId::Rotate30Nearest:
        case CaseId::Rotate30Bilinear: {
            // The turned corners' box plus one pixel, as the turn plans it.
            const double a = kGeneralTurnDegrees * kPi / 180.0;
            // For a side of 2048, 2048 * (0.8660 + 0.5) = 2797.6, cut to 2797, plus one is 2798.
            const int32_t side =
                static_cast<int32_t>(size * (std::fabs(std::cos(a)) + std::fabs(std::sin(a)))) + 1;
            return {side, side};
        }
        // Quarter turns land here too: the source is square, so swapping its sides changes
        // nothing.
        default:
            return {size, size};
    }
}

// Needs a result depth of whole bytes, which the listed 24 and 32 are. A 24-bit result of side
// 2048 takes 2048 * 2048 * 3 = 12582912 bytes.
size_t ResultBytes(const CaseInfo &info, int32_t size) {
    const Extent e = ResultExtent(info.id, size);
    return static_cast<size_t>(e.width) * static_cast<size_t>(e.height) *
           static_cast<size_t>(info.resultDepth / 8);
}

// The result depth is left out; the two EnsurePictureBits cases still differ by label.
std::string CaseKey(const CaseInfo &info) {
    return std::string(info.label) + " (" + std::to_string(info.sourceDepth) + ")";
}

}  // namespace vok::bench
