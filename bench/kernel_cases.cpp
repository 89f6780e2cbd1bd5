#include "kernel_cases.h"

#include <algorithm>
#include <array>

#include "general_turn.h"
#include "kernel_pictures.h"
#include "mirror_rows.h"
#include "motion_blur_rows.h"
#include "scale_rows.h"
#include "standin_rows.h"
#include "turn_angle.h"
#include "turn_rows.h"

namespace vok::bench {

namespace {

using pixels::RowLayout;

const pixels::ProgressSink kNoProgress;

// A kernel over every stored row: rowRoutine(i) for i in 0 .. rows - 1.
template <typename RowRoutine>
void EachRow(int32_t rows, RowRoutine &&rowRoutine) {
    for (int32_t i = 0; i < rows; ++i) rowRoutine(i);
}

rotation::SourcePixels TurnSource(const RowLayout &rows) {
    return {rows.firstRow, rows.rowStride, rows.width, rows.height};
}

// The motion blur as MotionBlur sets it up for a bottom-up source.
effects3::BlurPath BlurPathFor(CaseId id, const RowLayout &source) {
    effects3::BlurKind kind = id == CaseId::BlurSpin   ? effects3::BlurKind::Spin
                              : id == CaseId::BlurZoom ? effects3::BlurKind::Zoom
                                                       : effects3::BlurKind::Linear;
    double reduced = 0.0;
    effects3::ReduceBlurAngle(0.0, source.bottomUp, &reduced);
    return effects3::MakeBlurPath(kind, kBlurSteps, reduced, kBlurDistance, source.width,
                                  source.height);
}

}  // namespace

struct KernelSet::Buffers {
    explicit Buffers(int32_t size)
        : sources(size),
          // The largest result: the enlargement by 1.5 (the 30-degree turn's
          // box is 1.37 times the side).
          result(size * 3 / 2 + 2, size * 3 / 2 + 2, 32, false),
          // The box reduction's horizontal pass.
          between(size, size, 32, false) {}

    SourcePictures sources;
    PlainRows result, between;
};

KernelSet::KernelSet(int32_t size) : size_(size), buffers_(std::make_unique<Buffers>(size)) {}
KernelSet::~KernelSet() = default;
const SourcePictures &KernelSet::sources() const { return buffers_->sources; }

const char *OriginName(KernelOrigin origin) {
    switch (origin) {
        case KernelOrigin::PlugIn:
            return "plug-in";
        case KernelOrigin::StandIn:
            return "stand-in";
        default:
            return "none";
    }
}

Kernel KernelSet::For(const CaseInfo &info) {
    Buffers &b = *buffers_;
    const int32_t depth = info.sourceDepth;
    if (depth == 1 || info.resultDepth != depth) return {};  // the host's depth conversion
    const RowLayout s = b.sources.Source(depth).rows();
    const Extent e = ResultExtent(info.id, size_);
    const RowLayout d = b.result.Layout(e.width, e.height, depth);
    const bool wide = depth == 32;  // the turns and the mirror take 32-bit pixels only

    auto plugIn = [](std::function<void()> run) { return Kernel{KernelOrigin::PlugIn, run}; };
    auto standIn = [](std::function<void()> run) { return Kernel{KernelOrigin::StandIn, run}; };

    switch (info.id) {
        case CaseId::Invert:
            return standIn([s, d] { standin::InvertRows(s, d); });
        case CaseId::GreyLuminance:
            return standIn([s, d] { standin::GreyRows(s, d); });
        case CaseId::Brightness: {
            auto t = std::make_shared<effects::ByteTable>(effects::OffsetTable(kBrightnessValue));
            return standIn([s, d, t] { standin::TableRows(s, d, *t); });
        }
        case CaseId::Contrast: {
            auto t = std::make_shared<effects::ByteTable>(effects::ContrastTable(kContrastValue));
            return standIn([s, d, t] { standin::TableRows(s, d, *t); });
        }
        case CaseId::ColorFilter: {
            auto t = std::make_shared<std::array<effects::ByteTable, 3>>(
                std::array<effects::ByteTable, 3>{effects::OffsetTable(kFilterBlue),
                                                  effects::OffsetTable(kFilterGreen),
                                                  effects::OffsetTable(kFilterRed)});
            return standIn([s, d, t] { standin::TableRows(s, d, (*t)[0], (*t)[1], (*t)[2]); });
        }
        case CaseId::Blend: {
            const RowLayout f = b.sources.Fill(depth).rows();
            const int32_t at = size_ / 4;
            return standIn([s, f, d, at] { standin::BlendRows(s, f, d, at, at, kBlendOpacity); });
        }
        case CaseId::BlurLinear:
        case CaseId::BlurSpin:
        case CaseId::BlurZoom: {
            const effects3::BlurPath path = BlurPathFor(info.id, s);
            return plugIn(
                [path, s, d] { effects3::MotionBlurRows(path, s, d, nullptr, kNoProgress); });
        }
        case CaseId::ScaleUp:
        case CaseId::StretchHorizontal:
        case CaseId::StretchVertical:
            return plugIn([s, d] { effects3::BilinearResample(s, d, kNoProgress); });
        case CaseId::ScaleDown: {
            const RowLayout between = b.between.Layout(e.width, size_, depth);
            return plugIn([s, between, d] {
                effects3::BoxShrinkHorizontal(s, between, kNoProgress);
                effects3::BoxShrinkVertical(between, d, kNoProgress);
            });
        }
        case CaseId::Rotate90:
        case CaseId::Rotate180:
        case CaseId::Rotate270: {
            if (!wide) return {};
            const rotation::SourcePixels p = TurnSource(s);
            const CaseId id = info.id;
            return plugIn([p, d, id] {
                EachRow(d.height, [&](int32_t i) {
                    if (id == CaseId::Rotate90)
                        rotation::QuarterTurnRow(p, i, d.Row(i));
                    else if (id == CaseId::Rotate180)
                        rotation::HalfTurnRow(p, i, d.Row(i));
                    else
                        rotation::ThreeQuarterTurnRow(p, i, d.Row(i));
                });
            });
        }
        case CaseId::Rotate30Nearest:
        case CaseId::Rotate30Bilinear: {
            if (!wide) return {};
            double degrees = 0.0;
            rotation::ReduceTurnAngle(kGeneralTurnDegrees, &degrees);
            rotation::GeneralTurn turn;
            if (!rotation::PlanGeneralTurn(size_, size_, degrees, &turn)) return {};
            const RowLayout t = b.result.Layout(turn.width, turn.height, depth);
            const rotation::SourcePixels p = TurnSource(s);
            const rotation::FillPixel fill = rotation::FillPixelFromColor(0);
            const bool bilinear = info.id == CaseId::Rotate30Bilinear;
            return plugIn([p, t, turn, fill, bilinear] {
                EachRow(t.height, [&](int32_t y) {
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
                EachRow(s.height, [&](int32_t r) {
                    rotation::MirrorPixelRow32(s.Row(r), d.Row(r), s.width);
                });
            });
        case CaseId::FlipVertical:
            if (!wide) return {};
            return standIn([s, d] { standin::ReverseRows(s, d); });
        case CaseId::NTSC:
            return standIn([s, d] { standin::StudioRangeRows(s, d); });
        case CaseId::Trim: {
            const RowLayout framed = b.sources.Framed(depth).rows();
            uint8_t *out = b.result.data();
            return standIn([framed, out] { standin::TrimRows(framed, kTrimFrameColour, out); });
        }
        default:
            return {};
    }
}

}  // namespace vok::bench
