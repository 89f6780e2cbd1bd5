// Text through GDI: the font is made with CreateFontA from the graphics' font
// name ("System" and "" stand for Tahoma, present on every Windows since 2000
// and in wine), an em height of the size in pixels (one point per pixel) and
// FW_BOLD for bold. Widths come from GetTextExtentPoint32A, the ascent from
// GetTextMetricsA; a text is drawn with TextOutA, white on black, into a DIB
// section whose brightest channel per pixel is the coverage.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string_view>

#include "text_engine.h"

namespace vok::host {

namespace {
std::string FaceName(std::string_view font) {
    std::string lower(font);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.empty() || lower == "system") return "Tahoma";
    return std::string(font.substr(0, LF_FACESIZE - 1));
}

int TextLength(const std::string &text) {
    return text.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(text.size());
}

// A memory device context with the requested font selected, both freed at
// the end of the scope; usable() is false when GDI made neither or the size
// draws nothing.
class FontContext {
public:
    explicit FontContext(const FontRequest &request) {
        const int32_t pixels = EffectivePixelSize(request.size);
        if (pixels == 0) return;
        dc_ = CreateCompatibleDC(nullptr);
        font_ = CreateFontA(-pixels, 0, 0, 0, request.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                            FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                            FaceName(request.font).c_str());
        if (dc_ != nullptr && font_ != nullptr) previous_ = SelectObject(dc_, font_);
    }
    ~FontContext() {
        if (dc_ != nullptr) {
            if (previous_ != nullptr) SelectObject(dc_, previous_);
            DeleteDC(dc_);
        }
        if (font_ != nullptr) DeleteObject(font_);
    }
    FontContext(const FontContext &) = delete;
    FontContext &operator=(const FontContext &) = delete;

    bool usable() const { return previous_ != nullptr; }
    HDC dc() const { return dc_; }

private:
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace

int32_t MeasureText(const FontRequest &font, const std::string &text) {
    FontContext context(font);
    SIZE size{};
    if (!context.usable() || text.empty() ||
        !GetTextExtentPoint32A(context.dc(), text.data(), TextLength(text), &size))
        return 0;
    return size.cx;
}

int32_t MeasureAscent(const FontRequest &font) {
    FontContext context(font);
    TEXTMETRICA metrics{};
    if (!context.usable() || !GetTextMetricsA(context.dc(), &metrics)) return 0;
    return metrics.tmAscent;
}

namespace {
// The rendering of RenderText and RenderTextPlain into `image`, its
// coverage's memory reused.
void RenderInto(const FontRequest &font, const std::string &text, const PixelBox &visible,
                TextImage &image) {
    image.box = {};
    image.coverage.clear();
    FontContext context(font);
    TEXTMETRICA metrics{};
    SIZE extent{};
    if (!context.usable() || text.empty() || !GetTextMetricsA(context.dc(), &metrics) ||
        !GetTextExtentPoint32A(context.dc(), text.data(), TextLength(text), &extent))
        return;
    // Glyphs may reach beyond their advances (overhangs, bold, accents): an
    // em on each side and two pixels above and below the cell.
    const int32_t em = EffectivePixelSize(font.size);
    const PixelBox reach{-em, -metrics.tmAscent - 2, extent.cx + 2 * em, metrics.tmHeight + 4};
    image.box = Intersect(reach, visible);
    const PixelBox &b = image.box;
    if (b.width == 0) return;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = b.width;
    info.bmiHeader.biHeight = -b.height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(context.dc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr) DeleteObject(bitmap);
        image.box = {};
        return;
    }
    const size_t pixels = static_cast<size_t>(b.width) * static_cast<size_t>(b.height);
    std::memset(bits, 0, pixels * 4);
    HGDIOBJ previous = SelectObject(context.dc(), bitmap);
    SetTextColor(context.dc(), RGB(255, 255, 255));
    SetBkMode(context.dc(), TRANSPARENT);
    SetTextAlign(context.dc(), TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    TextOutA(context.dc(), -b.left, -b.top, text.data(), TextLength(text));
    GdiFlush();
    image.coverage.resize(pixels);
    const auto *p = static_cast<const uint8_t *>(bits);
    for (size_t k = 0; k < pixels; ++k)
        image.coverage[k] = std::max({p[4 * k], p[4 * k + 1], p[4 * k + 2]});
    SelectObject(context.dc(), previous);
    DeleteObject(bitmap);
}
}  // namespace

// Not thread-safe: the host serves its plug-ins on one thread.
TextView RenderText(const FontRequest &font, const std::string &text, const PixelBox &visible) {
    static TextImage image;
    RenderInto(font, text, visible, image);
    return ViewOf(image);
}

TextImage RenderTextPlain(const FontRequest &font, const std::string &text,
                          const PixelBox &visible) {
    TextImage image;
    RenderInto(font, text, visible, image);
    return image;
}

}  // namespace vok::host
