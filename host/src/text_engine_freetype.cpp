// Text through FreeType with the DejaVu faces of fonts-dejavu-core. A font
// name that names a DejaVu face (any letter case) picks it; "System" (and no
// name), the default user-interface face, is DejaVu Sans Condensed, narrow as
// the user-interface faces of desktops are; every other name DejaVu Sans.
// Bold takes the face's Bold file. Sizes are pixels per em
// (points at 72 dots per inch). Glyphs are hinted and rendered with 256 grey
// levels; there is no kerning, as a text's width is the sum of its glyphs'
// advances.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "text_engine.h"

namespace vok::host {

namespace {
constexpr char kFontFolder[] = "/usr/share/fonts/truetype/dejavu/";
constexpr const char *kDejaVuFaces[] = {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Sans Condensed",
                                        "DejaVu Serif", "DejaVu Serif Condensed"};

bool SameLetters(const std::string &a, const char *b) {
    std::string other(b);
    return a.size() == other.size() &&
           std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The file of the face that `font` names: the face's name without spaces,
// "-Bold" for bold.
std::string FontFile(const std::string &font, bool bold) {
    std::string face =
        font.empty() || SameLetters(font, "System") ? kDejaVuFaces[2] : kDejaVuFaces[0];
    for (const char *name : kDejaVuFaces)
        if (SameLetters(font, name)) face = name;
    face.erase(std::remove(face.begin(), face.end(), ' '), face.end());
    return std::string(kFontFolder) + face + (bold ? "-Bold" : "") + ".ttf";
}

// The library and every face opened so far, closed when the process ends.
class Engine {
public:
    static Engine &Get() {
        static Engine engine;
        return engine;
    }
    ~Engine() {
        for (auto &[file, face] : faces_)
            if (face != nullptr) FT_Done_Face(face);
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // The face for `font` set to its pixel size, or null (no face file, or a
    // size that draws nothing).
    FT_Face Face(const FontRequest &font) {
        const int32_t pixels = EffectivePixelSize(font.size);
        if (library_ == nullptr || pixels == 0) return nullptr;
        FT_Face face = FaceOf(font.font, font.bold);
        if (face == nullptr) return nullptr;
        // Setting a size makes FreeType prepare the face's hinting anew, which
        // costs far more than rendering a glyph: done only when it changes.
        int32_t &current = sizes_[face];
        if (current != pixels) {
            if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
                current = 0;
                return nullptr;
            }
            current = pixels;
        }
        return face;
    }

    // What FreeType gives for one character of a face at a pixel size, kept
    // so that the calendar's fifty texts a paint cost one lookup a glyph
    // after the first paint. Bounded: the whole cache is dropped once it
    // holds kMaxCachedBytes of coverage (a few glyphs at the largest sizes).
    struct Glyph {
        bool measured = false;
        FT_Pos advance = 0;  // 26.6, FT_LOAD_DEFAULT (0 when it failed to load)
        bool rendered = false;
        bool drawable = false;  // loaded, rendered, a grey or mono bitmap with rows
        int32_t left = 0;       // bitmap_left
        int32_t top = 0;        // bitmap_top
        int32_t width = 0;
        int32_t rows = 0;
        std::vector<uint8_t> coverage;  // width x rows, 0 to 255 (mono as 0 or 255)
    };
    // The advance of `c` in `face` at the size Face set, hinted as drawn.
    FT_Pos Advance(FT_Face face, uint32_t c) {
        Glyph &g = Entry(face, c);
        if (!g.measured) {
            g.measured = true;
            if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT) == 0)
                g.advance = face->glyph->advance.x;
        }
        return g.advance;
    }
    // The rendered bitmap of `c` in `face`.
    const Glyph &Rendered(FT_Face face, uint32_t c) {
        Glyph &g = Entry(face, c);
        if (!g.rendered) {
            g.rendered = true;
            if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_RENDER) == 0)
                Keep(g, *face->glyph);
        }
        return g;
    }

private:
    // The face of a font name and weight: the requests seen last are kept
    // with their face, so that a text costs no file name made and no map
    // searched by it (the calendar asks for the same two or three fonts some
    // fifty times a paint). Bounded: forgotten once kMaxRequests names are
    // kept, as the names come from the plug-ins.
    struct Request {
        std::string font;
        bool bold;
        FT_Face face;
    };
    static constexpr size_t kMaxRequests = 32;
    FT_Face FaceOf(const std::string &font, bool bold) {
        for (const Request &r : requests_)
            if (r.bold == bold && r.font == font) return r.face;
        const std::string file = FontFile(font, bold);
        auto it = faces_.find(file);
        if (it == faces_.end()) {
            FT_Face face = nullptr;
            if (FT_New_Face(library_, file.c_str(), 0, &face) != 0) face = nullptr;
            it = faces_.emplace(file, face).first;
        }
        if (requests_.size() >= kMaxRequests) requests_.clear();
        requests_.push_back(Request{font, bold, it->second});
        return it->second;
    }

    static constexpr size_t kMaxCachedBytes = 16u << 20;
    struct GlyphKey {
        FT_Face face;
        int32_t pixels;
        uint32_t character;
        bool operator<(const GlyphKey &o) const {
            if (face != o.face) return std::less<FT_Face>()(face, o.face);
            if (pixels != o.pixels) return pixels < o.pixels;
            return character < o.character;
        }
    };
    Glyph &Entry(FT_Face face, uint32_t c) {
        if (cachedBytes_ > kMaxCachedBytes) {
            glyphs_.clear();
            cachedBytes_ = 0;
        }
        return glyphs_[GlyphKey{face, sizes_[face], c}];
    }
    // Copies the slot's bitmap, rows from the top, as coverage bytes; a
    // bitmap of no rows, rows stored upwards (pitch <= 0) or another pixel
    // mode is not drawn.
    void Keep(Glyph &g, const FT_GlyphSlotRec &slot) {
        const FT_Bitmap &bitmap = slot.bitmap;
        const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
        if (bitmap.pitch <= 0 || (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)) return;
        g.drawable = true;
        g.left = slot.bitmap_left;
        g.top = slot.bitmap_top;
        g.width = static_cast<int32_t>(bitmap.width);
        g.rows = static_cast<int32_t>(bitmap.rows);
        g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows));
        for (int32_t row = 0; row < g.rows; ++row) {
            const unsigned char *line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            uint8_t *out = g.coverage.data() + static_cast<size_t>(row) * g.width;
            for (int32_t column = 0; column < g.width; ++column)
                out[column] =
                    mono ? ((line[column / 8] >> (7 - column % 8)) & 1 ? 255 : 0) : line[column];
        }
        cachedBytes_ += g.coverage.size() + sizeof(Glyph);
    }

    Engine() {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    FT_Library library_ = nullptr;
    std::map<FT_Face, int32_t> sizes_;  // the pixel size each face is set to
    std::map<std::string, FT_Face> faces_;
    std::vector<Request> requests_;  // the faces of the requests seen last
    std::map<GlyphKey, Glyph> glyphs_;
    size_t cachedBytes_ = 0;
};

// The code points of valid UTF-8 (shortest forms, no surrogates, at most
// U+10FFFF); false for anything else.
bool DecodeUtf8(const std::string &text, std::vector<uint32_t> &out) {
    static const uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        const size_t length = b < 0x80         ? 1
                              : (b >> 5) == 6  ? 2
                              : (b >> 4) == 14 ? 3
                              : (b >> 3) == 30 ? 4
                                               : 0;
        if (length == 0 || i + length > n) return false;
        uint32_t c = length == 1 ? b : b & (0x7Fu >> length);
        for (size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (p[i + k] & 0x3Fu);
        }
        if (c < kShortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        out.push_back(c);
        i += length;
    }
    return true;
}

// The code points of `text`: UTF-8 when the whole text is valid UTF-8, else
// one per byte (Latin-1).
std::vector<uint32_t> CodePoints(const std::string &text) {
    std::vector<uint32_t> out;
    if (!DecodeUtf8(text, out)) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
        out.assign(bytes, bytes + text.size());
    }
    return out;
}

// Advances of every glyph in 26.6 pixels, hinted as they are drawn.
std::vector<FT_Pos> Advances(FT_Face face, const std::vector<uint32_t> &characters) {
    std::vector<FT_Pos> advances;
    advances.reserve(characters.size());
    for (uint32_t c : characters) advances.push_back(Engine::Get().Advance(face, c));
    return advances;
}

int32_t CeilPixels(FT_Pos value26_6) { return static_cast<int32_t>((value26_6 + 63) >> 6); }
int32_t FloorPixels(FT_Pos value26_6) { return static_cast<int32_t>(value26_6 >> 6); }

PixelBox Intersect(const PixelBox &a, const PixelBox &b) {
    const int64_t left = std::max<int64_t>(a.left, b.left);
    const int64_t top = std::max<int64_t>(a.top, b.top);
    const int64_t right = std::min<int64_t>(int64_t{a.left} + a.width, int64_t{b.left} + b.width);
    const int64_t bottom = std::min<int64_t>(int64_t{a.top} + a.height, int64_t{b.top} + b.height);
    if (right <= left || bottom <= top) return {};
    return {static_cast<int32_t>(left), static_cast<int32_t>(top),
            static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
}

// Lays one rendered glyph, its top-left at (x, y), into the image, keeping
// the larger coverage where glyphs overlap.
void Compose(TextImage &image, const Engine::Glyph &glyph, int32_t x, int32_t y) {
    const PixelBox &box = image.box;
    const int64_t firstRow = std::max<int64_t>(0, int64_t{box.top} - y);
    const int64_t lastRow = std::min<int64_t>(glyph.rows, int64_t{box.top} + box.height - y);
    const int64_t firstColumn = std::max<int64_t>(0, int64_t{box.left} - x);
    const int64_t lastColumn = std::min<int64_t>(glyph.width, int64_t{box.left} + box.width - x);
    for (int64_t row = firstRow; row < lastRow; ++row) {
        const uint8_t *line = glyph.coverage.data() + row * glyph.width;
        uint8_t *out = image.coverage.data() + (y + row - box.top) * box.width;
        const int64_t shift = int64_t{x} - box.left;  // image column of glyph column 0
        for (int64_t column = firstColumn; column < lastColumn; ++column)
            out[shift + column] = std::max(out[shift + column], line[column]);
    }
}
}  // namespace

int32_t MeasureText(const FontRequest &font, const std::string &text) {
    FT_Face face = Engine::Get().Face(font);
    if (face == nullptr) return 0;
    FT_Pos pen = 0;
    for (FT_Pos advance : Advances(face, CodePoints(text))) pen += advance;
    return CeilPixels(pen);
}

int32_t MeasureAscent(const FontRequest &font) {
    FT_Face face = Engine::Get().Face(font);
    if (face == nullptr) return 0;
    return CeilPixels(FT_MulFix(face->ascender, face->size->metrics.y_scale));
}

TextImage RenderText(const FontRequest &font, const std::string &text, const PixelBox &visible) {
    TextImage image;
    FT_Face face = Engine::Get().Face(font);
    if (face == nullptr || text.empty()) return image;
    const std::vector<uint32_t> characters = CodePoints(text);
    const std::vector<FT_Pos> advances = Advances(face, characters);
    FT_Pos width = 0;
    for (FT_Pos advance : advances) width += advance;

    // Every glyph lies within the face's bounding box around its origin
    // (two pixels more for hinting), so the text lies within this box.
    const FT_Fixed xs = face->size->metrics.x_scale, ys = face->size->metrics.y_scale;
    const int32_t reachLeft = -FloorPixels(FT_MulFix(face->bbox.xMin, xs)) + 2;
    const int32_t reachRight = CeilPixels(FT_MulFix(face->bbox.xMax, xs)) + 2;
    const int32_t above = CeilPixels(FT_MulFix(face->bbox.yMax, ys)) + 2;
    const int32_t below = -FloorPixels(FT_MulFix(face->bbox.yMin, ys)) + 2;
    const PixelBox reach{-reachLeft, -above, CeilPixels(width) + reachLeft + reachRight,
                         above + below};
    image.box = Intersect(reach, visible);
    if (image.box.width == 0) return image;
    image.coverage.assign(static_cast<size_t>(image.box.width) * image.box.height, 0);

    FT_Pos pen = 0;
    for (size_t k = 0; k < characters.size(); ++k) {
        const int32_t originX = FloorPixels(pen + 32);
        pen += advances[k];
        const PixelBox glyphReach{originX - reachLeft, -above, reachLeft + reachRight,
                                  above + below};
        if (Intersect(glyphReach, image.box).width == 0) continue;
        const Engine::Glyph &glyph = Engine::Get().Rendered(face, characters[k]);
        if (glyph.drawable) Compose(image, glyph, originX + glyph.left, -glyph.top);
    }
    return image;
}

}  // namespace vok::host
