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
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "text_engine.h"

namespace vok::host {

namespace {
// Whether two byte runs of `n` bytes are equal, compared eight bytes at a
// time through fixed-size copies: no call of the library's memcmp, which the
// fuzzing build's runtime intercepts and records on every call (font names
// and kept texts are compared some hundred times a calendar paint).
bool SameBytes(const char *a, const char *b, size_t n) {
    for (; n >= 8; n -= 8, a += 8, b += 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return false;
    }
    for (; n > 0; --n, ++a, ++b)
        if (*a != *b) return false;
    return true;
}
constexpr char kFontFolder[] = "/usr/share/fonts/truetype/dejavu/";
constexpr const char *kDejaVuFaces[] = {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Sans Condensed",
                                        "DejaVu Serif", "DejaVu Serif Condensed"};

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The file of the face that `font` names: the face's name without spaces,
// "-Bold" for bold.
std::string FontFile(std::string_view font, bool bold) {
    std::string face =
        font.empty() || SameLetters(font, "System") ? kDejaVuFaces[2] : kDejaVuFaces[0];
    for (const char *name : kDejaVuFaces)
        if (SameLetters(font, name)) face = name;
    face.erase(std::remove(face.begin(), face.end(), ' '), face.end());
    return std::string(kFontFolder) + face + (bold ? "-Bold" : "") + ".ttf";
}

// A face set to a pixel size.
struct SizedFace {
    FT_Face face = nullptr;
    int32_t pixels = 0;
};

// A glyph's bitmap as coverage bytes, rows from the top, `width` bytes a row;
// its top-left corner lies `left` right of and `top` above the pen.
struct GlyphBitmap {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t rows = 0;
    const uint8_t *coverage = nullptr;
};

// Coverage bytes laid one block after another; its memory grows to the
// largest fill and is reused once it is emptied.
struct CoverageArena {
    std::vector<uint8_t> bytes;
    size_t used = 0;

    // Room for `n` bytes at `used`, which the caller counts in when it keeps
    // them.
    uint8_t *Room(size_t n) {
        if (bytes.size() < used + n) bytes.resize(used + n);
        return bytes.data() + used;
    }
};

// The bitmap FreeType left in `slot` as coverage bytes (mono as 0 or 255)
// written at `into`'s room (not counted in); false, with nothing written, for
// a bitmap of rows stored upwards (pitch <= 0) or of another pixel mode,
// which is not drawn.
bool CopyBitmap(const FT_GlyphSlotRec &slot, CoverageArena &into, GlyphBitmap *glyph) {
    const FT_Bitmap &bitmap = slot.bitmap;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (bitmap.pitch <= 0 || (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)) return false;
    glyph->left = slot.bitmap_left;
    glyph->top = slot.bitmap_top;
    glyph->width = static_cast<int32_t>(bitmap.width);
    glyph->rows = static_cast<int32_t>(bitmap.rows);
    uint8_t *out = into.Room(static_cast<size_t>(glyph->width) * static_cast<size_t>(glyph->rows));
    for (int32_t row = 0; row < glyph->rows; ++row) {
        const unsigned char *line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        uint8_t *to = out + static_cast<size_t>(row) * glyph->width;
        for (int32_t column = 0; column < glyph->width; ++column)
            to[column] =
                mono ? ((line[column / 8] >> (7 - column % 8)) & 1 ? 255 : 0) : line[column];
    }
    return true;
}

// The library and every face opened so far, closed when the process ends.
// Not thread-safe: the host serves its plug-ins on one thread.
class Engine {
public:
    static Engine &Get() {
        static Engine engine;
        return engine;
    }
    ~Engine() {
        for (const FaceFile &f : faces_)
            if (f.face != nullptr) FT_Done_Face(f.face);
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // The face for `font` set to its pixel size; a null face when there is
    // no face file or the size draws nothing.
    SizedFace Face(const FontRequest &font) {
        const int32_t pixels = EffectivePixelSize(font.size);
        if (library_ == nullptr || pixels == 0) return {};
        FaceFile *file = FaceOf(font.font, font.bold);
        if (file == nullptr || file->face == nullptr) return {};
        // Setting a size makes FreeType prepare the face's hinting anew, which
        // costs far more than rendering a glyph: done only when it changes.
        if (file->pixels != pixels) {
            if (FT_Set_Pixel_Sizes(file->face, 0, static_cast<FT_UInt>(pixels)) != 0) {
                file->pixels = 0;
                return {};
            }
            file->pixels = pixels;
        }
        return {file->face, pixels};
    }

    // The advance of `c` in `face`, hinted as drawn, in 26.6 pixels (0 when
    // the glyph fails to load).
    FT_Pos Advance(const SizedFace &face, uint32_t c) {
        Glyph &g = Entry(face, c);
        if (!g.measured) {
            g.measured = true;
            g.advance = LoadedAdvance(face.face, c);
        }
        return g.advance;
    }
    static FT_Pos LoadedAdvance(FT_Face face, uint32_t c) {
        return FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT) == 0
                   ? face->glyph->advance.x
                   : 0;
    }
    // The rendered bitmap of `c` in `face`; false when it is not drawn. The
    // bitmap's bytes stay valid until the next Advance or Rendered.
    bool Rendered(const SizedFace &face, uint32_t c, GlyphBitmap *bitmap) {
        Glyph *g = &Entry(face, c);
        if (!g->rendered) {
            const bool loaded =
                FT_Load_Glyph(face.face, FT_Get_Char_Index(face.face, c), FT_LOAD_RENDER) == 0;
            const FT_Bitmap &b = face.face->glyph->bitmap;
            const size_t bytes = loaded ? size_t{b.width} * size_t{b.rows} : 0;
            // The coverage is bounded: once it would pass kMaxCachedBytes the
            // whole cache is dropped (a glyph larger than the bound is kept
            // alone), and this glyph becomes the first entry of a new one.
            if (arena_.used > 0 && arena_.used + bytes > kMaxCachedBytes) {
                Drop();
                g = &Entry(face, c);
            }
            g->rendered = true;
            g->offset = arena_.used;
            g->drawable = loaded && CopyBitmap(*face.face->glyph, arena_, &g->bitmap);
            if (g->drawable) arena_.used += static_cast<size_t>(g->bitmap.width) * g->bitmap.rows;
        }
        if (!g->drawable) return false;
        *bitmap = g->bitmap;
        bitmap->coverage = arena_.bytes.data() + g->offset;
        return true;
    }

    // Buffers reused by every text, so that a text takes no memory once they
    // have grown: its code points, its advances, the image drawn last.
    std::vector<uint32_t> characters;
    std::vector<FT_Pos> advances;
    TextImage image;

    // Whole texts as drawn, kept so that the calendar's texts, the same at
    // every paint, cost one lookup: texts of at most kCachedTextBytes bytes
    // whose reach covers at most kMaxCachedTextArea pixels (others are drawn
    // each time within the visible part). Their coverage is that of the
    // whole text, unclipped. Bounded like the glyphs: when the table holds
    // kMaxTexts texts or the coverage would pass kMaxTextBytes, every text
    // is dropped.
    static constexpr size_t kCachedTextBytes = 40;
    static constexpr int64_t kMaxCachedTextArea = 16384;
    struct CachedText {
        FT_Face face = nullptr;  // null: an empty slot
        int32_t pixels = 0;
        uint32_t length = 0;
        char bytes[kCachedTextBytes] = {};
        PixelBox box;  // of the coverage; width 0 when no glyph has any
        size_t offset = 0;
    };
    // The text kept for `text` in `face`, or null.
    const CachedText *FindText(const SizedFace &face, const std::string &text) const {
        for (size_t slot = TextSlot(face, text);; slot = (slot + 1) & (kTextSlots - 1)) {
            const CachedText &t = texts_[slot];
            if (t.face == nullptr) return nullptr;
            if (t.face == face.face && t.pixels == face.pixels && t.length == text.size() &&
                SameBytes(t.bytes, text.data(), text.size()))
                return &t;
        }
    }
    // Keeps `image` as the coverage of `text` (not kept yet) in `face`.
    // REQUIRES: text.size() <= kCachedTextBytes.
    const CachedText &KeepText(const SizedFace &face, const std::string &text,
                               const TextImage &image) {
        const size_t bytes = image.coverage.size();
        if (textCount_ >= kMaxTexts || textCoverage_.used + bytes > kMaxTextBytes) {
            std::fill(texts_.begin(), texts_.end(), CachedText{});
            textCount_ = 0;
            textCoverage_.used = 0;
        }
        size_t slot = TextSlot(face, text);
        while (texts_[slot].face != nullptr) slot = (slot + 1) & (kTextSlots - 1);
        CachedText &t = texts_[slot];
        ++textCount_;
        t.face = face.face;
        t.pixels = face.pixels;
        t.length = static_cast<uint32_t>(text.size());
        std::memcpy(t.bytes, text.data(), text.size());
        t.box = image.box;
        t.offset = textCoverage_.used;
        std::copy(image.coverage.begin(), image.coverage.end(), textCoverage_.Room(bytes));
        textCoverage_.used += bytes;
        return t;
    }
    const uint8_t *TextCoverage(const CachedText &t) const {
        return textCoverage_.bytes.data() + t.offset;
    }

private:
    // Every face file opened so far (at most the ten DejaVu files FontFile
    // names) with the pixel size it is set to.
    struct FaceFile {
        std::string file;
        FT_Face face;
        int32_t pixels;
    };
    // The face of a font name and weight: the requests seen last are kept
    // with their face, so that a text costs no file name made and no search
    // by it (the calendar asks for the same two or three fonts some fifty
    // times a paint). Bounded: forgotten once kMaxRequests names are kept,
    // as the names come from the plug-ins.
    struct Request {
        std::string font;
        bool bold;
        size_t file;  // index in faces_
    };
    static constexpr size_t kMaxRequests = 32;
    FaceFile *FaceOf(std::string_view font, bool bold) {
        for (const Request &r : requests_)
            if (r.bold == bold && r.font.size() == font.size() &&
                SameBytes(r.font.data(), font.data(), font.size()))
                return &faces_[r.file];
        const std::string file = FontFile(font, bold);
        size_t index = 0;
        while (index < faces_.size() && faces_[index].file != file) ++index;
        if (index == faces_.size()) {
            FT_Face face = nullptr;
            if (FT_New_Face(library_, file.c_str(), 0, &face) != 0) face = nullptr;
            faces_.push_back(FaceFile{file, face, 0});
        }
        if (requests_.size() >= kMaxRequests) requests_.clear();
        requests_.push_back(Request{std::string(font), bold, index});
        return &faces_[index];
    }

    // What FreeType gives for one character of a face at a pixel size, kept
    // so that the calendar's fifty texts a paint cost one lookup a glyph
    // after the first paint. The glyphs lie in one open-addressed table of
    // kSlots entries (linear probing), their coverage in one arena; both are
    // bounded: when the table holds kMaxGlyphs entries or the arena would
    // pass kMaxCachedBytes, the whole cache is dropped and refilled from the
    // glyphs asked for next (the calendar needs some hundred glyphs, so a
    // drop means a caller cycling through many sizes or characters, for whom
    // any kept subset would be as good as none).
    struct Glyph {
        FT_Face face = nullptr;  // null: an empty slot
        int32_t pixels = 0;
        uint32_t character = 0;
        bool measured = false;
        bool rendered = false;
        bool drawable = false;  // loaded, rendered, a grey or mono bitmap
        FT_Pos advance = 0;     // 26.6, FT_LOAD_DEFAULT (0 when it failed to load)
        size_t offset = 0;      // of the coverage in arena_
        GlyphBitmap bitmap;     // its coverage pointer unused (the arena moves)
    };
    static constexpr size_t kSlots = 4096;  // a power of two
    static constexpr size_t kMaxGlyphs = kSlots / 2;
    static constexpr size_t kMaxCachedBytes = 16u << 20;

    Glyph &Entry(const SizedFace &face, uint32_t c) {
        uint64_t h = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(face.face)) >> 4) ^
                     (static_cast<uint64_t>(static_cast<uint32_t>(face.pixels)) << 21) ^ c;
        h *= 0x9E3779B97F4A7C15ull;
        for (size_t slot = static_cast<size_t>(h >> 52) & (kSlots - 1);;
             slot = (slot + 1) & (kSlots - 1)) {
            Glyph &g = slots_[slot];
            if (g.face == face.face && g.pixels == face.pixels && g.character == c) return g;
            if (g.face != nullptr) continue;
            if (glyphCount_ >= kMaxGlyphs) {
                Drop();
                return Entry(face, c);
            }
            ++glyphCount_;
            g.face = face.face;
            g.pixels = face.pixels;
            g.character = c;
            return g;
        }
    }
    void Drop() {
        std::fill(slots_.begin(), slots_.end(), Glyph{});
        glyphCount_ = 0;
        arena_.used = 0;
    }

    static constexpr size_t kTextSlots = 1024;  // a power of two
    static constexpr size_t kMaxTexts = kTextSlots / 2;
    static constexpr size_t kMaxTextBytes = 256u << 10;
    static size_t TextSlot(const SizedFace &face, const std::string &text) {
        uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a over the bytes, then the face
        for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
        h ^= (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(face.face)) >> 4) ^
             (static_cast<uint64_t>(static_cast<uint32_t>(face.pixels)) << 40);
        h *= 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 54) & (kTextSlots - 1);
    }

    Engine() : slots_(kSlots), texts_(kTextSlots) {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
        faces_.reserve(std::size(kDejaVuFaces) * 2);
        requests_.reserve(kMaxRequests);
    }
    FT_Library library_ = nullptr;
    std::vector<FaceFile> faces_;
    std::vector<Request> requests_;  // the faces of the requests seen last
    std::vector<Glyph> slots_;
    size_t glyphCount_ = 0;
    CoverageArena arena_;  // the glyphs' coverage
    std::vector<CachedText> texts_;
    size_t textCount_ = 0;
    CoverageArena textCoverage_;  // the kept texts' coverage
};

// The code points of valid UTF-8 (shortest forms, no surrogates, at most
// U+10FFFF) appended to `out`; false for anything else.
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

// The code points of `text` into `out` (its memory reused): UTF-8 when the
// whole text is valid UTF-8, else one per byte (Latin-1).
void CodePoints(const std::string &text, std::vector<uint32_t> &out) {
    out.clear();
    if (!DecodeUtf8(text, out)) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
        out.assign(bytes, bytes + text.size());
    }
}

int32_t CeilPixels(FT_Pos value26_6) { return static_cast<int32_t>((value26_6 + 63) >> 6); }
int32_t FloorPixels(FT_Pos value26_6) { return static_cast<int32_t>(value26_6 >> 6); }

// How far the glyphs of a face at its size can reach around their origins:
// the face's bounding box, two pixels more for hinting.
struct Reach {
    int32_t left, right, above, below;
};
Reach ReachOf(FT_Face face) {
    const FT_Fixed xs = face->size->metrics.x_scale, ys = face->size->metrics.y_scale;
    return {-FloorPixels(FT_MulFix(face->bbox.xMin, xs)) + 2,
            CeilPixels(FT_MulFix(face->bbox.xMax, xs)) + 2,
            CeilPixels(FT_MulFix(face->bbox.yMax, ys)) + 2,
            -FloorPixels(FT_MulFix(face->bbox.yMin, ys)) + 2};
}

// The box every glyph of a text lies within: the reach around its advances.
PixelBox TextReach(const Reach &r, FT_Pos width) {
    return {-r.left, -r.above, CeilPixels(width) + r.left + r.right, r.above + r.below};
}

// Calls visit(k, originX) for each glyph k of a text whose reach meets
// `box`, originX being its pen position in whole pixels.
template <typename Visit>
void ForGlyphsMeeting(const std::vector<FT_Pos> &advances, const Reach &r, const PixelBox &box,
                      Visit visit) {
    FT_Pos pen = 0;
    for (size_t k = 0; k < advances.size(); ++k) {
        const int32_t originX = FloorPixels(pen + 32);
        pen += advances[k];
        const PixelBox glyphReach{originX - r.left, -r.above, r.left + r.right, r.above + r.below};
        if (Intersect(glyphReach, box).width != 0) visit(k, originX);
    }
}

// A box in 64-bit edges, [left, right) x [top, bottom); empty while left >= right.
struct Edges {
    int64_t left = std::numeric_limits<int64_t>::max();
    int64_t top = std::numeric_limits<int64_t>::max();
    int64_t right = std::numeric_limits<int64_t>::min();
    int64_t bottom = std::numeric_limits<int64_t>::min();
};
// Widens `ink` by the part of `box` that a glyph's bitmap covers with its
// pen at originX on the baseline.
void AddInk(Edges &ink, const GlyphBitmap &glyph, int32_t originX, const PixelBox &box) {
    const int64_t x = int64_t{originX} + glyph.left, y = -int64_t{glyph.top};
    const int64_t left = std::max<int64_t>(x, box.left), top = std::max<int64_t>(y, box.top);
    const int64_t right = std::min<int64_t>(x + glyph.width, int64_t{box.left} + box.width);
    const int64_t bottom = std::min<int64_t>(y + glyph.rows, int64_t{box.top} + box.height);
    if (left >= right || top >= bottom) return;
    ink.left = std::min(ink.left, left);
    ink.top = std::min(ink.top, top);
    ink.right = std::max(ink.right, right);
    ink.bottom = std::max(ink.bottom, bottom);
}

// Lays one glyph, its pen at originX, into the image, keeping the larger
// coverage where glyphs overlap. With `zeroFrom` (the image column from which
// every row is still 0, moved past the glyph on return), the glyph's columns
// there are copied rather than compared: the same bytes, as max(0, c) = c.
// Without it every column is compared (the plain composition).
void Compose(TextImage &image, const GlyphBitmap &glyph, int32_t originX, int64_t *zeroFrom) {
    const PixelBox &box = image.box;
    const int64_t x = int64_t{originX} + glyph.left, y = -int64_t{glyph.top};
    const int64_t firstRow = std::max<int64_t>(0, int64_t{box.top} - y);
    const int64_t lastRow = std::min<int64_t>(glyph.rows, int64_t{box.top} + box.height - y);
    const int64_t firstColumn = std::max<int64_t>(0, int64_t{box.left} - x);
    const int64_t lastColumn = std::min<int64_t>(glyph.width, int64_t{box.left} + box.width - x);
    if (firstRow >= lastRow || firstColumn >= lastColumn) return;
    const int64_t shift = x - box.left;  // image column of glyph column 0
    const int64_t copied =
        zeroFrom != nullptr ? std::clamp(*zeroFrom - shift, firstColumn, lastColumn) : lastColumn;
    for (int64_t row = firstRow; row < lastRow; ++row) {
        const uint8_t *line = glyph.coverage + row * glyph.width;
        uint8_t *out = image.coverage.data() + (y + row - box.top) * box.width + shift;
        for (int64_t column = firstColumn; column < copied; ++column)
            out[column] = std::max(out[column], line[column]);
        for (int64_t column = copied; column < lastColumn; ++column) out[column] = line[column];
    }
    if (zeroFrom != nullptr) *zeroFrom = std::max(*zeroFrom, shift + lastColumn);
}

// An image of `box`, every coverage 0, in the memory `image` already has.
void Clear(TextImage &image, const PixelBox &box) {
    image.box = box;
    image.coverage.assign(static_cast<size_t>(box.width) * static_cast<size_t>(box.height), 0);
}
}  // namespace

int32_t MeasureText(const FontRequest &font, const std::string &text) {
    Engine &engine = Engine::Get();
    const SizedFace face = engine.Face(font);
    if (face.face == nullptr) return 0;
    CodePoints(text, engine.characters);
    FT_Pos pen = 0;
    for (uint32_t c : engine.characters) pen += engine.Advance(face, c);
    return CeilPixels(pen);
}

int32_t MeasureAscent(const FontRequest &font) {
    const SizedFace face = Engine::Get().Face(font);
    if (face.face == nullptr) return 0;
    return CeilPixels(FT_MulFix(face.face->ascender, face.face->size->metrics.y_scale));
}

namespace {
// The image of `text` (laid out in engine.characters and engine.advances)
// within `box`, in engine.image: two passes over the glyphs whose reach
// meets the box, the first finding the box their bitmaps cover, the second
// laying them into an image of that box alone (the reach around a whole
// text is mostly empty, and every pixel of the image is blended).
void Draw(Engine &engine, const SizedFace &face, const Reach &reach, const PixelBox &box) {
    TextImage &image = engine.image;
    Clear(image, {});
    if (box.width == 0) return;
    Edges ink;
    GlyphBitmap glyph;
    ForGlyphsMeeting(engine.advances, reach, box, [&](size_t k, int32_t originX) {
        if (engine.Rendered(face, engine.characters[k], &glyph)) AddInk(ink, glyph, originX, box);
    });
    if (ink.left >= ink.right) return;
    // Within `box`, so every edge fits in 32 bits.
    Clear(image,
          {static_cast<int32_t>(ink.left), static_cast<int32_t>(ink.top),
           static_cast<int32_t>(ink.right - ink.left), static_cast<int32_t>(ink.bottom - ink.top)});
    int64_t zeroFrom = 0;
    ForGlyphsMeeting(engine.advances, reach, image.box, [&](size_t k, int32_t originX) {
        if (engine.Rendered(face, engine.characters[k], &glyph))
            Compose(image, glyph, originX, &zeroFrom);
    });
}
}  // namespace

TextView RenderText(const FontRequest &font, const std::string &text, const PixelBox &visible) {
    Engine &engine = Engine::Get();
    const SizedFace face = engine.Face(font);
    if (face.face == nullptr || text.empty()) return {};
    const bool cacheable = text.size() <= Engine::kCachedTextBytes;
    if (cacheable)
        if (const Engine::CachedText *t = engine.FindText(face, text))
            return ViewWithin(t->box, engine.TextCoverage(*t), static_cast<size_t>(t->box.width),
                              visible);
    CodePoints(text, engine.characters);
    engine.advances.clear();
    FT_Pos width = 0;
    for (uint32_t c : engine.characters) {
        engine.advances.push_back(engine.Advance(face, c));
        width += engine.advances.back();
    }
    const Reach reach = ReachOf(face.face);
    const PixelBox whole = TextReach(reach, width);
    if (cacheable && int64_t{whole.width} * whole.height <= Engine::kMaxCachedTextArea) {
        Draw(engine, face, reach, whole);
        const Engine::CachedText &t = engine.KeepText(face, text, engine.image);
        return ViewWithin(t.box, engine.TextCoverage(t), static_cast<size_t>(t.box.width), visible);
    }
    Draw(engine, face, reach, Intersect(whole, visible));
    return ViewOf(engine.image);
}

TextImage RenderTextPlain(const FontRequest &font, const std::string &text,
                          const PixelBox &visible) {
    TextImage image;
    const SizedFace face = Engine::Get().Face(font);
    if (face.face == nullptr || text.empty()) return image;
    std::vector<uint32_t> characters;
    CodePoints(text, characters);
    std::vector<FT_Pos> advances;
    FT_Pos width = 0;
    for (uint32_t c : characters) {
        advances.push_back(Engine::LoadedAdvance(face.face, c));
        width += advances.back();
    }
    const Reach reach = ReachOf(face.face);
    Clear(image, Intersect(TextReach(reach, width), visible));
    if (image.box.width == 0) return image;
    CoverageArena coverage;  // one glyph at a time
    ForGlyphsMeeting(advances, reach, image.box, [&](size_t k, int32_t originX) {
        GlyphBitmap glyph;
        if (FT_Load_Glyph(face.face, FT_Get_Char_Index(face.face, characters[k]), FT_LOAD_RENDER) !=
                0 ||
            !CopyBitmap(*face.face->glyph, coverage, &glyph))
            return;
        glyph.coverage = coverage.bytes.data();
        Compose(image, glyph, originX, nullptr);
    });
    return image;
}

}  // namespace vok::host
