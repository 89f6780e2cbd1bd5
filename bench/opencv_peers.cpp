// OpenCV's nearest operations (core and imgproc), one thread.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "peers.h"

namespace vok::bench {

namespace {

// The rows as a Mat header; OpenCV only reads them.
cv::Mat Wrap(const PlainRows &picture) {
    // The header borrows the rows and does not own them, so the picture must outlive each Mat made
    // here. A depth of 24 gives three channels and any other depth gives four, which is why 1-bit
    // sources have to be turned away before this call.
    const pixels::RowLayout &r = picture.rows();
    return cv::Mat(r.height, r.width, r.depth == 24 ? CV_8UC3 : CV_8UC4, r.firstRow, r.rowStride);
}

// Handing the data pointer to the benchmark library and then clobbering memory makes the compiler
// treat the pixels as read; otherwise it could drop writes whose result nobody uses.
void Keep(const cv::Mat &result) {
    benchmark::DoNotOptimize(result.data);
    benchmark::ClobberMemory();
}

// A peer whose operation reads the wrapped source and writes a fresh Mat.
template <typename Operation>
Peer Make(const char *name, const PlainRows &source, Operation operation) {
    // Capturing the Mat by value copies only its header, so the pixels are still those of
    // `source`, which must outlive the Peer.
    cv::Mat src = Wrap(source);
    return {name, [src, operation] {
                // Declared inside the run so that each run allocates and frees its result. A Mat
                // kept between runs would be reused by OpenCV once size and type match, and the
                // allocation would drop out of the timing.
                cv::Mat result;
                operation(src, result);
                Keep(result);
            }};
}

}  // namespace

// The setting is global to OpenCV, so one call before the runs covers every peer made here.
void OpenCvSingleThread() { cv::setNumThreads(1); }

// Chooses the operation and computes its parameters once, outside the timed run; the returned
// closure holds only headers and small values. The pictures in `sources` must therefore stay alive
// as long as the Peer. A default Peer has an empty `run`, which must be tested before it is
// called.
Peer OpenCvPeer(const CaseInfo &info, const SourcePictures &sources) {
    const int32_t size = sources.size, depth = info.sourceDepth;
    if (depth == 1) return {};
    const PlainRows &plain = sources.Source(depth);
    const Extent e = ResultExtent(info.id, size);
    const bool wide = depth == 32;
    switch (info.id) {
        case CaseId::Invert:
            return Make("bitwise_not", plain,
                        [](const cv::Mat &s, cv::Mat &d) { cv::bitwise_not(s, d); });
        case CaseId::GreyLuminance:
            // cvtColor checks the channel count against the conversion code, so the code has to
            // follow the source depth. The result has one byte per pixel.
            return Make("cvtColor to GRAY", plain, [wide](const cv::Mat &s, cv::Mat &d) {
                cv::cvtColor(s, d, wide ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
            });
        case CaseId::Brightness:
            return Make("add scalar", plain, [](const cv::Mat &s, cv::Mat &d) {
                // cv::add saturates, so 250 + 10 gives 255 and does not wrap to 4. The 0 in the
                // last place leaves the fourth byte of 32-bit pixels as it was.
                cv::add(s, cv::Scalar(kBrightnessValue, kBrightnessValue, kBrightnessValue, 0), d);
            });
        case CaseId::Contrast: {
            // The factor is squared: a value of 20 gives 1.2 * 1.2 = 1.44.
            const double f = (kContrastValue + 100.0) / 100.0 * ((kContrastValue + 100.0) / 100.0);
            return Make("convertTo alpha, beta", plain, [f](const cv::Mat &s, cv::Mat &d) {
                // This is (s - 128) * f + 128 multiplied out into a scale and an offset. With f =
                // 1.44 the offset is -56.32, and a byte of 200 becomes 231.68, which convertTo
                // rounds to 232. The -1 keeps the source's element type.
                s.convertTo(d, -1, f, 128.0 - 128.0 * f);
            });
        }
        case CaseId::ColorFilter:
            return Make("add scalar", plain, [](const cv::Mat &s, cv::Mat &d) {
                // The scalar follows the byte order in memory: blue, green, red.
                cv::add(s, cv::Scalar(kFilterBlue, kFilterGreen, kFilterRed, 0), d);
            });
        case CaseId::Blend: {
            cv::Mat fill = Wrap(sources.Fill(depth));
            return Make(
                "addWeighted on a region", plain, [fill, size](const cv::Mat &s, cv::Mat &d) {
                    // A deep copy, because the blend below writes in place and must not reach the
                    // source shared by all runs.
                    d = s.clone();
                    // `area` is a view into `d`, so addWeighted writes straight into the result.
                    // The rectangle must lie inside the picture, or OpenCV throws.
                    cv::Mat area = d(cv::Rect(size / 4, size / 4, fill.cols, fill.rows));
                    cv::addWeighted(area, 1.0 - kBlendOpacity, fill, kBlendOpacity, 0.0, area);
                });
        }
        case CaseId::Bits32To24:
            return Make("cvtColor BGRA2BGR", plain, [](const cv::Mat &s, cv::Mat &d) {
                cv::cvtColor(s, d, cv::COLOR_BGRA2BGR);
            });
        case CaseId::Bits24To32:
            return Make("cvtColor BGR2BGRA", plain, [](const cv::Mat &s, cv::Mat &d) {
                cv::cvtColor(s, d, cv::COLOR_BGR2BGRA);
            });
        case CaseId::BlurLinear:
            return Make("blur 1x9", plain, [](const cv::Mat &s, cv::Mat &d) {
                // The kernel is one pixel wide and kBlurSteps - 1 high, so it averages down the
                // column only. The anchor (-1, -1) means the kernel's centre, and the replicated
                // border repeats the edge rows.
                cv::blur(s, d, cv::Size(1, kBlurSteps - 1), cv::Point(-1, -1),
                         cv::BORDER_REPLICATE);
            });
        case CaseId::ScaleUp:
        case CaseId::StretchHorizontal:
        case CaseId::StretchVertical:
            return Make("resize INTER_LINEAR", plain, [e](const cv::Mat &s, cv::Mat &d) {
                cv::resize(s, d, cv::Size(e.width, e.height), 0, 0, cv::INTER_LINEAR);
            });
        case CaseId::ScaleDown:
            // INTER_AREA averages the source pixels under each result pixel, where linear sampling
            // would read only the nearest neighbours and skip others when shrinking.
            return Make("resize INTER_AREA", plain, [e](const cv::Mat &s, cv::Mat &d) {
                cv::resize(s, d, cv::Size(e.width, e.height), 0, 0, cv::INTER_AREA);
            });
        case CaseId::Rotate90:
        case CaseId::Rotate180:
        case CaseId::Rotate270: {
            // A quarter turn counts as counterclockwise here, the same sense that
            // getRotationMatrix2D gives a positive angle below.
            const int code = info.id == CaseId::Rotate90    ? cv::ROTATE_90_COUNTERCLOCKWISE
                             : info.id == CaseId::Rotate180 ? cv::ROTATE_180
                                                            : cv::ROTATE_90_CLOCKWISE;
            return Make("rotate", plain,
                        [code](const cv::Mat &s, cv::Mat &d) { cv::rotate(s, d, code); });
        }
        case CaseId::Rotate30Nearest:
        case CaseId::Rotate30Bilinear: {
            const int flags =
                info.id == CaseId::Rotate30Bilinear ? cv::INTER_LINEAR : cv::INTER_NEAREST;
            cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(size / 2.0f, size / 2.0f),
                                                kGeneralTurnDegrees, 1.0);
            // The matrix turns about the source centre and leaves that point fixed; the added
            // shift moves it to the centre of the larger result. For a size of 100 and a width of
            // 137 it adds 18.5, so 50 lands on 68.5.
            m.at<double>(0, 2) += (e.width - size) / 2.0;
            m.at<double>(1, 2) += (e.height - size) / 2.0;
            return Make(
                flags == cv::INTER_LINEAR ? "warpAffine INTER_LINEAR" : "warpAffine INTER_NEAREST",
                plain, [m, e, flags](const cv::Mat &s, cv::Mat &d) {
                    // warpAffine inverts the matrix itself, as WARP_INVERSE_MAP is not set.
                    // Corners that the source does not reach are filled with zeros.
                    cv::warpAffine(s, d, m, cv::Size(e.width, e.height), flags, cv::BORDER_CONSTANT,
                                   cv::Scalar());
                });
        }
        case CaseId::FlipHorizontal:
            return Make("flip 1", plain, [](const cv::Mat &s, cv::Mat &d) { cv::flip(s, d, 1); });
        case CaseId::FlipVertical:
            return Make("flip 0", plain, [](const cv::Mat &s, cv::Mat &d) { cv::flip(s, d, 0); });
        case CaseId::NTSC:
            return Make("max then min", plain, [](const cv::Mat &s, cv::Mat &d) {
                cv::Mat low;
                // Raises bytes below 16, then the next step lowers those above 235: 5 becomes 16
                // and 250 becomes 235. Scalar::all applies this to the fourth byte too.
                cv::max(s, cv::Scalar::all(16), low);
                cv::min(low, cv::Scalar::all(235), d);
            });
        case CaseId::Trim: {
            const PlainRows &framed = sources.Framed(depth);
            const uint8_t b = kTrimFrameColour & 255, g = (kTrimFrameColour >> 8) & 255,
                          r = (kTrimFrameColour >> 16) & 255;
            return Make("inRange, boundingRect, copy", framed,
                        [b, g, r, wide](const cv::Mat &s, cv::Mat &d) {
                            // inRange includes both bounds. In 32-bit pictures the fourth channel
                            // may lie anywhere from 0 to 255, so only blue, green and red decide
                            // whether a pixel belongs to the frame.
                            cv::Scalar c = wide ? cv::Scalar(b, g, r, 0) : cv::Scalar(b, g, r);
                            cv::Scalar top = wide ? cv::Scalar(b, g, r, 255) : c;
                            cv::Mat frame;
                            cv::inRange(s, c, top, frame);
                            // inRange marks the frame with 255, but boundingRect encloses the
                            // nonzero pixels, so the mask is inverted to mark the content.
                            cv::bitwise_not(frame, frame);
                            // Without the clone, `d` would be a mere view of the source and no
                            // pixels would be copied.
                            d = s(cv::boundingRect(frame)).clone();
                        });
        }
        default:
            return {};
    }
}

}  // namespace vok::bench
