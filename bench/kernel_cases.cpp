#include "kernel_cases.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "general_turn.h"
#include "kernel_pictures.h"
#include "mirror_rows.h"
#include "motion_blur_rows.h"
#include "picture_convert.h"
#include "scale_rows.h"
#include "standin_rows.h"
#include "turn_angle.h"
#include "turn_rows.h"
#if __has_include("trim_scan.h")
#define VOK_BENCH_TRIM_SCAN 1
#include "trim_scan.h"
#endif
#if VOK_BENCH_CHANNEL_MAPS
#include "vok/pixels/channel_map.h"
#include "vok/pixels/cpu_features.h"
#include "vok/pixels/streamed_rows.h"
#endif
#if VOK_BENCH_EFFECTS_SPANS
#include "blend_span.h"
#include "contrast_span.h"
#include "grey_span.h"
#include "vok/pixels/cpu_features.h"
#endif

namespace vok::bench {

namespace {

using pixels::RowLayout;

// One sink for the blur and scaling routines, which take a progress argument that the kernels have
// no use for.
const pixels::ProgressSink kNoProgress;

// A kernel over every stored row: rowRoutine(i) for i in 0 .. rows - 1.
template <typename RowRoutine>
void EachRow(int32_t rows, RowRoutine &&rowRoutine) {
    // Runs on the calling thread in ascending order. The routine is inlined where possible, being
    // a template argument and not a std::function, so the loop adds little to the time measured.
    for (int32_t i = 0; i < rows; ++i) rowRoutine(i);
}

// Repackages the layout for the rotation routines without copying pixels, so the result is valid
// only as long as the picture's memory.
rotation::SourcePixels TurnSource(const RowLayout &rows) {
    return {rows.firstRow, rows.rowStride, rows.width, rows.height};
}

// The motion blur as MotionBlur sets it up for a bottom-up source.
effects3::BlurPath BlurPathFor(CaseId id, const RowLayout &source) {
    // The two spin cases share a kind and differ only in the distance, 1 against 10, that
    // BlurDistanceOf supplies below.
    effects3::BlurKind kind = id == CaseId::BlurSpin || id == CaseId::BlurSpinFar
                                  ? effects3::BlurKind::Spin
                              : id == CaseId::BlurZoom ? effects3::BlurKind::Zoom
                                                       : effects3::BlurKind::Linear;
    double reduced = 0.0;
    // The angle is the 0.0 that the whole call passes too, so kernel and call blur along the same
    // path.
    effects3::ReduceBlurAngle(0.0, source.bottomUp, &reduced);
    return effects3::MakeBlurPath(kind, kBlurSteps, reduced, BlurDistanceOf(id), source.width,
                                  source.height);
}

// span(in, out, width) over every stored row, as the plug-ins' span walks go.
template <typename Span>
void EachSpan(const RowLayout &s, const RowLayout &d, Span &&span) {
    // The source's width and height drive the walk, so the result must be at least as large. Rows
    // are found through each layout's Row, which lets the two strides differ, and the span is told
    // the width in pixels, not bytes.
    const size_t width = static_cast<size_t>(s.width);
    for (int32_t r = 0; r < s.height; ++r) span(s.Row(r), d.Row(r), width);
}

#if VOK_BENCH_CHANNEL_MAPS
// The pixel layer's channel-map kernel at the widest level this processor has.
Kernel ChannelMapKernel(const RowLayout &s, const RowLayout &d, const pixels::ChannelMap &map) {
    // Held by shared_ptr because the kernel is kept in a std::function, which gets copied: the
    // copies then share one prepared map, and it lives as long as the last of them.
    auto prepared = std::make_shared<pixels::PreparedChannelMap>();
    pixels::PrepareChannelMap(map, s.bytesPerPixel, prepared.get());
    const pixels::ChannelMapSpanFn span = pixels::ChannelMapSpanFor(pixels::ActiveCpuLevel());
    // The map and the span function for this processor are settled by now; a timed run only walks
    // the rows.
    return {KernelOrigin::PlugIn, [s, d, prepared, span] {
                EachSpan(s, d, [&](const uint8_t *in, uint8_t *out, size_t n) {
                    span(*prepared, in, out, n);
                });
            }};
}
#endif

// The host's depth conversion as drawPicturePrimitive runs it for
// EnsurePictureBits and EnsurePictureCompatible: a run a row, source row r
// into result row r (both bottom-up), a 1-bit source black and white.
Kernel ConversionKernel(const RowLayout &s, const RowLayout &d, int32_t from, int32_t to) {
    // Handed over for each pair of depths, though it matters only when the source has 1 bit.
    const uint8_t blackWhite[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    auto conversion = std::make_shared<host::PixelConversion>();
    host::PrepareConversion(from, to, blackWhite, host::ConvertPathFor(pixels::ActiveCpuLevel()),
                            conversion.get());
    // Each run starts at source pixel 0 and covers the full width. The row loop follows the
    // source's height, which equals the result's, since a conversion changes only the depth.
    return {KernelOrigin::Host, [s, d, conversion] {
                for (int32_t r = 0; r < s.height; ++r)
                    host::ConvertRun(*conversion, s.Row(r), 0, d.Row(r),
                                     static_cast<size_t>(s.width));
            }};
}

}  // namespace

// All memory the kernels and copies of one size work in, allocated once so that timed runs
// allocate none of it. Cases lay out their results over the same block, each overwriting the last
// one's.
struct KernelSet::Buffers {
    explicit Buffers(int32_t size)
        : sources(size),
          // The largest result: the enlargement by 1.5 (the 30-degree turn's
          // box is 1.37 times the side).
          result(size * 3 / 2 + 2, size * 3 / 2 + 2, 32, false),
          // The box reduction's horizontal pass.
          between(size, size, 32, false),
          copySource(result.bytes()) {}

    SourcePictures sources;
    // The order of these members matters: copySource takes its size from result.bytes(), so result
    // has to be declared, and thus constructed, before it.
    PlainRows result, between;
    // What memcpy reads for results larger than their kernel's source.
    PictureMemory copySource;
};

// Allocates the buffers for every case at once, so a set for side 2048 already holds a 3074 x 3074
// result at 32 bits, 37797904 bytes of pixels.
KernelSet::KernelSet(int32_t size) : size_(size), buffers_(std::make_unique<Buffers>(size)) {}
// Defined here, where Buffers is a complete type, because destroying the buffers needs its full
// definition.
KernelSet::~KernelSet() = default;
const SourcePictures &KernelSet::sources() const { return buffers_->sources; }

// An origin without a name of its own, such as that of a case with no kernel, reads "none".
const char *OriginName(KernelOrigin origin) {
    switch (origin) {
        case KernelOrigin::PlugIn:
            return "plug-in";
        case KernelOrigin::StandIn:
            return "stand-in";
        case KernelOrigin::Host:
            return "host";
        default:
            return "none";
    }
}

// Copies from the picture the kernel reads where that is long enough, so that both start from the
// same memory. The 1-bit source never is: at side 2048 it has about 512 KiB, while its 32-bit
// result takes 16 MiB.
std::function<void()> KernelSet::Copy(const CaseInfo &info) {
    Buffers &b = *buffers_;
    const PlainRows &source = info.sourceDepth == 1     ? b.sources.monochrome
                              : info.id == CaseId::Trim ? b.sources.Framed(info.sourceDepth)
                                                        : b.sources.Source(info.sourceDepth);
    const size_t bytes = ResultBytes(info, size_);
    // An enlargement needs the spare block as well: at side 2048 and 32 bits the source has
    // 16777216 bytes and the result of ScaleUp 37748736. The spare block is as large as the result
    // buffer, so reading cannot run past its end.
    const uint8_t *from = source.bytes() >= bytes ? source.data() : b.copySource.data();
    uint8_t *to = b.result.data();
    // Plain pointers are captured, so the function neither owns nor extends the life of the
    // buffers.
    return [from, to, bytes] { std::memcpy(to, from, bytes); };
}

// Does the setup for a case and returns the function to time. Anything captured is either copied,
// held by shared_ptr or a view of this set's buffers, so the function can be copied and run
// repeatedly, each run writing the same result again.
Kernel KernelSet::For(const CaseInfo &info) {
    Buffers &b = *buffers_;
    const int32_t depth = info.sourceDepth;
    // Conversions leave first because the code below gives source and result the same depth. The
    // test catches the 1-bit source and both changes between 24 and 32 bits.
    if (depth == 1 || info.resultDepth != depth) {
        const Extent e = ResultExtent(info.id, size_);
        const RowLayout s =
            depth == 1 ? b.sources.monochrome.rows() : b.sources.Source(depth).rows();
        return ConversionKernel(s, b.result.Layout(e.width, e.height, info.resultDepth), depth,
                                info.resultDepth);
    }
    const RowLayout s = b.sources.Source(depth).rows();
    const Extent e = ResultExtent(info.id, size_);
    // Lays the case's extent over the shared result buffer; no memory is allocated here.
    const RowLayout d = b.result.Layout(e.width, e.height, depth);
    const bool wide = depth == 32;  // the turns and the mirror take 32-bit pixels only

    auto plugIn = [](std::function<void()> run) { return Kernel{KernelOrigin::PlugIn, run}; };
    // Marked maybe_unused because a build with the channel maps, the effects spans and the trim
    // scan compiles none of its uses.
    [[maybe_unused]] auto standIn = [](std::function<void()> run) {
        return Kernel{KernelOrigin::StandIn, run};
    };

    // The cases within #if have a second form under #else, so the same case ids are covered in
    // either build and the origin tells which form ran.
    switch (info.id) {
#if VOK_BENCH_CHANNEL_MAPS
        case CaseId::Invert:
            return ChannelMapKernel(s, d, pixels::InvertMap());
        case CaseId::Brightness:
            return ChannelMapKernel(
                s, d, pixels::OffsetMap(kBrightnessValue, kBrightnessValue, kBrightnessValue));
        case CaseId::ColorFilter:
            // Offsets go in the order the bytes are stored, blue first, so the constants appear
            // reversed from the call's red, green, blue: 30, 20, 10.
            return ChannelMapKernel(s, d, pixels::OffsetMap(kFilterBlue, kFilterGreen, kFilterRed));
        case CaseId::NTSC:
            return ChannelMapKernel(s, d, pixels::RangeMap(16, 235));
#else
        case CaseId::Invert:
            return standIn([s, d] { standin::InvertRows(s, d); });
        case CaseId::Brightness: {
            // The table is filled here, outside the returned function, so its cost is not part of
            // the time measured.
            auto t = std::make_shared<effects::ByteTable>(effects::OffsetTable(kBrightnessValue));
            return standIn([s, d, t] { standin::TableRows(s, d, *t); });
        }
        case CaseId::ColorFilter: {
            // Elements 0, 1 and 2 serve the blue, green and red bytes, in stored order.
            auto t = std::make_shared<std::array<effects::ByteTable, 3> >(
                std::array<effects::ByteTable, 3>{effects::OffsetTable(kFilterBlue),
                                                  effects::OffsetTable(kFilterGreen),
                                                  effects::OffsetTable(kFilterRed)});
            return standIn([s, d, t] { standin::TableRows(s, d, (*t)[0], (*t)[1], (*t)[2]); });
        }
        case CaseId::NTSC:
            return standIn([s, d] { standin::StudioRangeRows(s, d); });
#endif
#if VOK_BENCH_EFFECTS_SPANS
        case CaseId::GreyLuminance: {
            const effects::GreySpanFn span = effects::GreySpanFor(pixels::ActiveCpuLevel());
            // One span function serves both depths, so it has to be told whether a pixel takes 3
            // or 4 bytes.
            const size_t bpp = s.bytesPerPixel;
            return plugIn([s, d, span, bpp] {
                EachSpan(s, d,
                         [&](const uint8_t *in, uint8_t *out, size_t n) { span(in, out, n, bpp); });
            });
        }
        case CaseId::Contrast: {
            // The kernel comes before the span function because the choice of span depends on it
            // as well as on the processor. The closure keeps both, and they must stay paired.
            auto kernel = std::make_shared<effects::ContrastKernel>(
                effects::MakeContrastKernel(kContrastValue));
            const effects::ContrastSpanFn span =
                effects::ContrastSpanFor(*kernel, pixels::ActiveCpuLevel());
            const size_t bpp = s.bytesPerPixel;
            return plugIn([s, d, kernel, span, bpp] {
                EachSpan(s, d, [&](const uint8_t *in, uint8_t *out, size_t n) {
                    span(*kernel, in, out, n, bpp);
                });
            });
        }
        case CaseId::Blend: {
            // The fill blended at (at, at) over a copy of the source made in
            // the same pass, as Blend does without a mask.
            const RowLayout f = b.sources.Fill(depth).rows();
            // The same offset serves as column and row, and matches the point (size / 4, size / 4)
            // that the whole call is given. At side 2048 the fill starts at 512.
            const int32_t at = size_ / 4;
            const effects::BlendWeights w =
                effects::BlendWeightsFor(effects::ClampOpacity(kBlendOpacity));
            // Results of kStreamedBlendBytes or more are written past the
            // cache, as Blend writes them.
            const bool streamed =
                static_cast<uint64_t>(d.height) * d.rowBytes >= effects::kStreamedBlendBytes;
            // This choice and the flag passed with each row below have to agree, so both come from
            // `streamed`.
            const effects::BlendSpanFn span =
                streamed ? effects::BlendOverSourceStreamedSpanFor(pixels::ActiveCpuLevel())
                         : effects::BlendOverSourceSpanFor(pixels::ActiveCpuLevel());
            return plugIn([s, f, d, at, w, span, streamed] {
                const size_t bpp = s.bytesPerPixel, width = static_cast<size_t>(s.width);
                for (int32_t r = 0; r < s.height; ++r) {
                    // Rows above and below the fill are plain copies. With at = 512 and a fill of
                    // 1024 rows, rows 512 to 1535 are blended, and row 512 takes row 0 of the
                    // fill. The rows blended also carry the source pixels left and right of the
                    // fill, so the result is complete after one pass.
                    if (r < at || r >= at + f.height)
                        effects::CopySourceRow(s.Row(r), d.Row(r), s.rowBytes, streamed);
                    else
                        effects::BlendRowOverSource(
                            span, f.Row(r - at), s.Row(r), d.Row(r), width, static_cast<size_t>(at),
                            static_cast<size_t>(f.width), bpp, w.take, w.keep, streamed);
                }
                // Once after the last row, not once a row, and inside the timed run so that its
                // cost counts.
                if (streamed) pixels::FinishStreamedRows();
            });
        }
#else
        case CaseId::GreyLuminance:
            return standIn([s, d] { standin::GreyRows(s, d); });
        case CaseId::Contrast: {
            auto t = std::make_shared<effects::ByteTable>(effects::ContrastTable(kContrastValue));
            return standIn([s, d, t] { standin::TableRows(s, d, *t); });
        }
        case CaseId::Blend: {
            const RowLayout f = b.sources.Fill(depth).rows();
            const int32_t at = size_ / 4;
            // The offset is passed twice, as column and as row; opacity goes in unprepared, unlike
            // the weights of the span version.
            return standIn([s, f, d, at] { standin::BlendRows(s, f, d, at, at, kBlendOpacity); });
        }
#endif
        case CaseId::BlurLinear:
        case CaseId::BlurSpin:
        case CaseId::BlurSpinFar:
        case CaseId::BlurZoom: {
            // The path depends only on the case and the source's size, so it is planned once and
            // copied into the closure.
            const effects3::BlurPath path = BlurPathFor(info.id, s);
            return plugIn(
                [path, s, d] { effects3::MotionBlurRows(path, s, d, nullptr, kNoProgress); });
        }
        case CaseId::ScaleUp:
        case CaseId::StretchHorizontal:
        case CaseId::StretchVertical:
            // No factor is passed: the routine gets it from the two layouts. A source of 2048 x
            // 2048 into 3072 x 2048 is the horizontal stretch, into 3072 x 3072 the enlargement
            // both ways.
            return plugIn([s, d] { effects3::BilinearResample(s, d, kNoProgress); });
        case CaseId::ScaleDown: {
            // As wide as the result but as high as the source: 1365 x 2048 for a side of 2048. It
            // always fits the size x size buffer because the result is narrower than the source.
            const RowLayout between = b.between.Layout(e.width, size_, depth);
            return plugIn([s, between, d] {
                // The order is fixed, as the vertical pass reads the rows the horizontal one has
                // just written.
                effects3::BoxShrinkHorizontal(s, between, kNoProgress);
                effects3::BoxShrinkVertical(between, d, kNoProgress);
            });
        }
        case CaseId::Rotate90:
        case CaseId::Rotate180:
        case CaseId::Rotate270: {
            // An empty kernel for 24-bit pictures; the benchmark program then registers memcpy and
            // the fresh picture on their own for this row.
            if (!wide) return {};
            const rotation::SourcePixels p = TurnSource(s);
            const CaseId id = info.id;
            return plugIn([p, d, id] {
                if (id == CaseId::Rotate180) {
                    // A half turn is written a row at a time, so it needs no bands and leaves
                    // before the band loop.
                    EachRow(d.height, [&](int32_t i) { rotation::HalfTurnRow(p, i, d.Row(i)); });
                    return;
                }
                // The quarter turns in bands of rows, as the plug-in writes them.
                const rotation::ResultRows rows{d.firstRow, static_cast<ptrdiff_t>(d.rowStride)};
                for (int32_t first = 0; first < d.height; first += rotation::kTurnBandRows) {
                    // The last band is cut to the rows that remain when the band height does not
                    // divide the picture's, so nothing is written past the result's last row.
                    const int32_t count = std::min(rotation::kTurnBandRows, d.height - first);
                    if (id == CaseId::Rotate90)
                        rotation::QuarterTurnBand(p, first, count, rows);
                    else
                        rotation::ThreeQuarterTurnBand(p, first, count, rows);
                }
            });
        }
        case CaseId::Rotate30Nearest:
        case CaseId::Rotate30Bilinear: {
            if (!wide) return {};
            double degrees = 0.0;
            // The plan takes the reduced angle, so this has to come before it.
            rotation::ReduceTurnAngle(kGeneralTurnDegrees, &degrees);
            rotation::GeneralTurn turn;
            // When no plan can be made there is no turn to time, and the case counts as having no
            // kernel.
            if (!rotation::PlanGeneralTurn(size_, size_, degrees, &turn)) return {};
            // Laid out from the plan's own sides instead of ResultExtent's, so that the rows match
            // what the turn routines write even if the two should round differently. At side 2048
            // the box is about 2798, within the buffer's 3074.
            const RowLayout t = b.result.Layout(turn.width, turn.height, depth);
            const rotation::SourcePixels p = TurnSource(s);
            const rotation::FillPixel fill = rotation::FillPixelFromColor(0);
            const bool bilinear = info.id == CaseId::Rotate30Bilinear;
            return plugIn([p, t, turn, fill, bilinear] {
                EachRow(t.height, [&](int32_t y) {
                    // Tested once a row, which costs nothing noticeable beside the row's pixels.
                    if (bilinear)
                        rotation::BilinearTurnRow(p, turn, fill, y, t.Row(y));
                    else
                        rotation::NearestTurnRow(p, turn, fill, y, t.Row(y));
                });
            });
        }
        case CaseId::FlipHorizontal:
            if (!wide) return {};
            return plugIn([s, d] {
                // Pictures of kStreamedMirrorBytes or more are written past
                // the cache, as FlipHorizontal writes them.
                const bool streamed =
                    static_cast<uint64_t>(d.height) * d.rowBytes >= rotation::kStreamedMirrorBytes;
                // The flag is decided for the whole picture, so its rows are all written the same
                // way and one finishing call is enough.
                EachRow(s.height, [&](int32_t r) {
                    rotation::MirrorPixelRow32(s.Row(r), d.Row(r), s.width, streamed);
                });
                if (streamed) pixels::FinishStreamedRows();
            });
        case CaseId::FlipVertical:
            if (!wide) return {};
            return plugIn([s, d] {
                // One call moves the whole picture. Each side brings its own first row and stride,
                // while the length to copy is that of the source's pixel bytes.
                rotation::ReverseRowOrder(s.firstRow, s.rowStride, d.firstRow, d.rowStride,
                                          s.height, 0, s.height, s.rowBytes);
            });
        case CaseId::Trim: {
            const RowLayout framed = b.sources.Framed(depth).rows();
            // The start of the buffer and not a layout, because the scan version learns the size
            // of its result only while it runs.
            uint8_t *out = b.result.data();
#if VOK_BENCH_TRIM_SCAN
            // The plug-in's scan, then its copy of the box's rows.
            const vmfilters::TrimColor trim{static_cast<uint8_t>(kTrimFrameColour >> 16),
                                            static_cast<uint8_t>(kTrimFrameColour >> 8),
                                            static_cast<uint8_t>(kTrimFrameColour)};
            return plugIn([framed, out, trim, depth] {
                // Starts inside out, with left and top at the far edges and right and bottom at 0,
                // so that the first pixel differing from the trim colour sets all four. A side of
                // 2048 has a frame of 256 pixels, which leaves 256 to 1792, right and bottom being
                // one past the last pixel.
                vmfilters::ContentBox box{framed.width, framed.height, 0, 0};
                const vmfilters::RowScanner scanner(framed.bytesPerPixel, trim);
                for (int32_t y = 0; y < framed.height; ++y)
                    scanner.AddRow(framed.Row(y), framed.width, y, &box);
                // A picture entirely of the trim colour leaves the box empty; without this exit
                // the widths below would be negative and turn into huge sizes.
                if (box.empty()) return;
                const size_t bpp = framed.bytesPerPixel;
                // The distance between result rows, kept apart from `bytes`, the pixels actually
                // copied. For a box 1536 wide at 24 bits the copy is 1536 * 3 = 4608 bytes a row.
                const size_t stride = RowStride(box.right - box.left, depth);
                const size_t bytes = static_cast<size_t>(box.right - box.left) * bpp;
                for (int32_t j = 0; j < box.bottom - box.top; ++j)
                    std::memcpy(out + stride * static_cast<size_t>(j),
                                framed.Row(box.top + j) + static_cast<size_t>(box.left) * bpp,
                                bytes);
            });
#else
            return standIn([framed, out] { standin::TrimRows(framed, kTrimFrameColour, out); });
#endif
        }
        // The conversions never get this far, having returned above; an id without a case here
        // yields an empty kernel.
        default:
            return {};
    }
}

}  // namespace vok::bench
