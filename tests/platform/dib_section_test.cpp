// DIB sections: what GetObjectA reports, buffer sizes, refused headers, the
// colour table of 1-bit sections, and that bitmap and memory handles are
// distinct kinds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "vok/win32.h"

namespace {

// A BITMAPINFO with room for a two-entry colour table.
struct InfoWithColors {
    // The header has to come first with the colours directly behind it, because the struct is cast
    // to BITMAPINFO and the colour table is looked for biSize bytes from the start.
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
};

// Leaves biSizeImage and biClrUsed at zero; tests that need other values set them afterwards.
BITMAPINFOHEADER Header(LONG width, LONG height, WORD depth) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = depth;
    header.biCompression = BI_RGB;
    // The two resolutions differ by one, so the header comparison in the layout test would notice
    // if they were swapped.
    header.biXPelsPerMeter = 2835;
    header.biYPelsPerMeter = 2834;
    return header;
}

// Passes a black and white table at every depth, though only 1-bit sections keep it. `bits` may be
// null. The caller owns the bitmap and has to delete it.
HBITMAP Create(const BITMAPINFOHEADER &header, void **bits) {
    InfoWithColors info{header, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    return CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO *>(&info), DIB_RGB_COLORS,
                            bits, nullptr, 0);
}

struct SectionCase {
    WORD depth;
    LONG width;
    // A negative height asks for rows stored top-down.
    LONG height;
    // The expected bytes per row, rounded up to a multiple of 4: 33 pixels at 1 bit need 5 bytes
    // and take 8, and 5 pixels at 24 bits need 15 and take 16.
    LONG stride;
};

class DibSectionLayout : public ::testing::TestWithParam<SectionCase> {};

TEST_P(DibSectionLayout, GetObjectDescribesTheWholeSection) {
    const SectionCase c = GetParam();
    const LONG rows = c.height < 0 ? -c.height : c.height;
    BITMAPINFOHEADER header = Header(c.width, c.height, c.depth);
    void *bits = nullptr;
    HBITMAP bitmap = Create(header, &bits);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);

    DIBSECTION section;
    // Filling the buffer with a non-zero byte proves that the fields expected to be zero below are
    // really written and not just left alone.
    std::memset(&section, 0xAB, sizeof section);
    ASSERT_EQ(GetObjectA(bitmap, sizeof section, &section), static_cast<int>(sizeof(DIBSECTION)));
    EXPECT_EQ(section.dsBm.bmType, 0);
    EXPECT_EQ(section.dsBm.bmWidth, c.width);
    EXPECT_EQ(section.dsBm.bmHeight, rows);
    EXPECT_EQ(section.dsBm.bmWidthBytes, c.stride);
    EXPECT_EQ(section.dsBm.bmPlanes, 1);
    EXPECT_EQ(section.dsBm.bmBitsPixel, c.depth);
    EXPECT_EQ(section.dsBm.bmBits, bits);

    // Starts from the header that was passed in and changes two fields, so the comparison also
    // demands that all the others come back as given.
    BITMAPINFOHEADER expected = header;
    // The size counts padded rows: 5 x 3 pixels at 24 bits give 16 x 3 = 48.
    expected.biSizeImage = static_cast<DWORD>(c.stride * rows);
    expected.biHeight = rows;
    EXPECT_EQ(std::memcmp(&section.dsBmih, &expected, sizeof expected), 0);
    // As on Windows, the described header's height is positive whatever the row order.
    EXPECT_EQ(section.dsBmih.biHeight, c.height < 0 ? -c.height : c.height);
    EXPECT_EQ(section.dsBitfields[0], 0u);
    EXPECT_EQ(section.dsBitfields[1], 0u);
    EXPECT_EQ(section.dsBitfields[2], 0u);
    // Null with offset 0, since Create passes no file mapping.
    EXPECT_EQ(section.dshSection, nullptr);
    EXPECT_EQ(section.dsOffset, 0u);

    // The pixels are zeroed and every row of the stride can be written.
    const size_t bytes = static_cast<size_t>(c.stride) * rows;
    std::vector<unsigned char> zeros(bytes, 0);
    EXPECT_EQ(std::memcmp(bits, zeros.data(), bytes), 0);
    // Writes through the last byte of the last row, padding included, so memory smaller than
    // stride times rows would be overrun here.
    std::memset(bits, 0x5A, bytes);

    EXPECT_NE(DeleteObject(bitmap), FALSE);
}

// Widths 32 and 33 at 1 bit lie on either side of a DWORD boundary. Four pixels at 24 bits fill 12
// bytes exactly, so no padding is added. Negative heights appear at each depth.
INSTANTIATE_TEST_SUITE_P(Depths, DibSectionLayout,
                         ::testing::Values(SectionCase{1, 1, 1, 4}, SectionCase{1, 32, 2, 4},
                                           SectionCase{1, 33, -2, 8}, SectionCase{24, 5, 3, 16},
                                           SectionCase{24, 4, -1, 12}, SectionCase{32, 3, 2, 12},
                                           SectionCase{32, 7, -5, 28}));

TEST(DibSection, GivenImageSizeIsReplacedByTheTrueOne) {
    // The true size is 48, so the values lie below and far above it; 15 is one row without its
    // padding.
    for (DWORD given : {1u, 15u, 1000000u}) {
        BITMAPINFOHEADER header = Header(5, 3, 24);
        header.biSizeImage = given;
        // A null `bits` is allowed: the section is made and only the pointer is not handed out.
        HBITMAP bitmap = Create(header, nullptr);
        ASSERT_NE(bitmap, nullptr);
        DIBSECTION section{};
        ASSERT_EQ(GetObjectA(bitmap, sizeof section, &section),
                  static_cast<int>(sizeof(DIBSECTION)));
        EXPECT_EQ(section.dsBmih.biSizeImage, 48u) << given;
        DeleteObject(bitmap);
    }
}

TEST(DibSection, SmallerBufferGetsOnlyTheBitmap) {
    void *bits = nullptr;
    HBITMAP bitmap = Create(Header(2, 2, 32), &bits);
    ASSERT_NE(bitmap, nullptr);
    // The sizes run from exactly a BITMAP to one byte less than a DIBSECTION. Anything in between
    // is answered as a BITMAP, never as a partly filled DIBSECTION.
    for (size_t size : {sizeof(BITMAP), sizeof(BITMAP) + 4, sizeof(DIBSECTION) - 1}) {
        SCOPED_TRACE(size);
        unsigned char buffer[sizeof(DIBSECTION)];
        std::memset(buffer, 0xAB, sizeof buffer);
        ASSERT_EQ(GetObjectA(bitmap, static_cast<int>(size), buffer),
                  static_cast<int>(sizeof(BITMAP)));
        BITMAP filled;
        // Copied out, because the byte array need not be aligned for a BITMAP.
        std::memcpy(&filled, buffer, sizeof filled);
        EXPECT_EQ(filled.bmWidth, 2);
        EXPECT_EQ(filled.bmHeight, 2);
        EXPECT_EQ(filled.bmWidthBytes, 8);
        EXPECT_EQ(filled.bmBitsPixel, 32);
        EXPECT_EQ(filled.bmBits, bits);
        // The buffer is always larger than the size passed, so this also catches writes beyond the
        // stated size.
        for (size_t i = sizeof(BITMAP); i < sizeof buffer; ++i) {
            ASSERT_EQ(buffer[i], 0xAB) << "byte " << i << " written";
        }
    }
    DeleteObject(bitmap);
}

TEST(DibSection, TooSmallBufferGetsNothing) {
    HBITMAP bitmap = Create(Header(2, 2, 32), nullptr);
    ASSERT_NE(bitmap, nullptr);
    // The -1 guards against a signed size being compared as unsigned, where it would pass for a
    // huge buffer.
    for (int size : {-1, 0, 1, static_cast<int>(sizeof(BITMAP)) - 1}) {
        unsigned char buffer[sizeof(DIBSECTION)];
        std::memset(buffer, 0xAB, sizeof buffer);
        EXPECT_EQ(GetObjectA(bitmap, size, buffer), 0) << size;
        for (unsigned char byte : buffer) {
            ASSERT_EQ(byte, 0xAB);
        }
    }
    // No buffer asks for the size of the full answer.
    EXPECT_EQ(GetObjectA(bitmap, 0, nullptr), static_cast<int>(sizeof(DIBSECTION)));
    DeleteObject(bitmap);
}

TEST(DibSection, DeletedAndUnknownHandlesAreRefused) {
    HBITMAP bitmap = Create(Header(1, 1, 24), nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_NE(DeleteObject(bitmap), FALSE);
    int local = 0;
    // Three kinds of bad handle: one that was valid until just now, null, and an address that was
    // never a handle. Each must be refused without being followed as a pointer.
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(bitmap), static_cast<HGDIOBJ>(nullptr),
                           static_cast<HGDIOBJ>(&local)}) {
        DIBSECTION section;
        EXPECT_EQ(GetObjectA(object, sizeof section, &section), 0);
        EXPECT_EQ(DeleteObject(object), FALSE);
    }
}

TEST(DibSection, BitmapAndMemoryHandlesAreDifferentKinds) {
    HBITMAP bitmap = Create(Header(4, 4, 32), nullptr);
    HGLOBAL memory = GlobalAlloc(GHND, 64);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(memory, nullptr);
    EXPECT_NE(static_cast<void *>(bitmap), memory);

    // A section handle given to the global-memory functions must fail in each one's own way.
    // GlobalFree reports failure by returning the handle, and success, as at the end of this test,
    // by returning null.
    EXPECT_EQ(GlobalLock(bitmap), nullptr);
    EXPECT_EQ(GlobalFlags(bitmap), GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(bitmap), 0u);
    EXPECT_EQ(GlobalFree(bitmap), bitmap);

    DIBSECTION section;
    EXPECT_EQ(GetObjectA(memory, sizeof section, &section), 0);
    EXPECT_EQ(DeleteObject(memory), FALSE);

    // Both survive the wrong calls.
    EXPECT_EQ(GetObjectA(bitmap, sizeof section, &section), static_cast<int>(sizeof(DIBSECTION)));
    // The lock is given back at once, so that the block is unlocked when it is freed.
    EXPECT_NE(GlobalLock(memory), nullptr);
    GlobalUnlock(memory);
    EXPECT_EQ(GlobalFree(memory), nullptr);
    EXPECT_NE(DeleteObject(bitmap), FALSE);
}

struct RefusedCase {
    const char *what;
    BITMAPINFOHEADER header;
    UINT usage;
};

TEST(DibSection, UnhandledHeadersAreRefused) {
    // Builds each bad header from one that would be accepted, so the single change is the only
    // reason for the refusal.
    auto with = [](auto change) {
        BITMAPINFOHEADER header = Header(4, 4, 32);
        change(header);
        return header;
    };
    // The size cases are there for the arithmetic. A width of 0x7FFFFFFF at 4 bytes a pixel needs
    // 0x1FFFFFFFC bytes a row. 0x10000 rows of 0x40000 bytes make 2^34, which is 0 in 32 bits.
    // INT32_MIN has no positive counterpart in 32 bits, so it cannot simply be negated to get the
    // row count.
    const RefusedCase cases[] = {
        {"8-bit", Header(4, 4, 8), DIB_RGB_COLORS},
        {"16-bit", Header(4, 4, 16), DIB_RGB_COLORS},
        {"bit fields", with([](BITMAPINFOHEADER &h) { h.biCompression = 3; }), DIB_RGB_COLORS},
        {"zero width", Header(0, 4, 32), DIB_RGB_COLORS},
        {"negative width", Header(-4, 4, 32), DIB_RGB_COLORS},
        {"zero height", Header(4, 0, 32), DIB_RGB_COLORS},
        {"two planes", with([](BITMAPINFOHEADER &h) { h.biPlanes = 2; }), DIB_RGB_COLORS},
        {"short header", with([](BITMAPINFOHEADER &h) { h.biSize = 12; }), DIB_RGB_COLORS},
        {"palette indexes", Header(4, 4, 1), 1},
        {"stride past 31 bits", Header(0x7FFFFFFF, 1, 32), DIB_RGB_COLORS},
        {"image past 32 bits", Header(0x10000, 0x10000, 32), DIB_RGB_COLORS},
        {"most negative height", Header(4, INT32_MIN, 32), DIB_RGB_COLORS},
    };
    for (const RefusedCase &c : cases) {
        InfoWithColors info{c.header, {}};
        // Starts as a non-null pointer, so finding null afterwards shows that the refused call
        // cleared it.
        void *bits = &info;
        EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO *>(&info), c.usage,
                                   &bits, nullptr, 0),
                  nullptr)
            << c.what;
        EXPECT_EQ(bits, nullptr) << c.what;
    }
    void *bits = &bits;
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
}

TEST(DibSection, OneBitSectionKeepsItsTwoColours) {
    InfoWithColors info{Header(8, 1, 1), {{0x10, 0x20, 0x30, 0}, {0xF0, 0xE0, 0xD0, 0}}};
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO *>(&info),
                                      DIB_RGB_COLORS, nullptr, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    RGBQUAD colors[3];
    std::memset(colors, 0x77, sizeof colors);
    // Asks for three entries and gets two: the count is cut to what the table holds.
    ASSERT_EQ(VokGetDIBSectionColorTable(bitmap, 0, 3, colors), 2u);
    EXPECT_EQ(std::memcmp(colors, info.colors, sizeof info.colors), 0);
    EXPECT_EQ(colors[2].rgbBlue, 0x77);  // past the table: untouched
    // Starting at entry 1, the answer still goes to the front of the buffer, so the second colour
    // lands in `colors[0]`.
    ASSERT_EQ(VokGetDIBSectionColorTable(bitmap, 1, 1, colors), 1u);
    EXPECT_EQ(colors[0].rgbBlue, 0xF0);
    // A start past the last entry copies nothing and answers 0.
    EXPECT_EQ(VokGetDIBSectionColorTable(bitmap, 2, 1, colors), 0u);
    DeleteObject(bitmap);

    // biClrUsed 1: only one entry is read, the other is black.
    info.header.biClrUsed = 1;
    bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO *>(&info), DIB_RGB_COLORS,
                              nullptr, nullptr, 0);
    ASSERT_EQ(VokGetDIBSectionColorTable(bitmap, 0, 2, colors), 2u);
    // RGBQUAD stores blue, green, red, so the third value of the initialiser, 0x30, is the red
    // one.
    EXPECT_EQ(colors[0].rgbRed, 0x30);
    EXPECT_EQ(colors[1].rgbBlue, 0);
    EXPECT_EQ(colors[1].rgbRed, 0);
    DeleteObject(bitmap);
}

TEST(DibSection, ColourTableFollowsALongerHeader) {
    // A 124-byte header: the colour table starts biSize bytes in.
    unsigned char info[124 + 2 * sizeof(RGBQUAD)] = {};
    BITMAPINFOHEADER header = Header(8, 2, 1);
    // A table looked for at the fixed offset 40 would read the zeroed rest of this header and find
    // two black entries.
    header.biSize = 124;
    std::memcpy(info, &header, sizeof header);
    const RGBQUAD colors[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    std::memcpy(info + 124, colors, sizeof colors);
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO *>(info),
                                      DIB_RGB_COLORS, nullptr, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    RGBQUAD kept[2];
    ASSERT_EQ(VokGetDIBSectionColorTable(bitmap, 0, 2, kept), 2u);
    EXPECT_EQ(std::memcmp(kept, colors, sizeof colors), 0);
    DIBSECTION section{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof section, &section), static_cast<int>(sizeof(DIBSECTION)));
    // The long header is used for reading only; what comes back is described by the 40-byte
    // header.
    EXPECT_EQ(section.dsBmih.biSize, sizeof(BITMAPINFOHEADER));
    DeleteObject(bitmap);
}

TEST(DibSection, DeepSectionsHaveNoColourTable) {
    HBITMAP bitmap = Create(Header(2, 2, 24), nullptr);
    RGBQUAD colors[2];
    // Create did pass two colours, so the 0 shows that they are dropped for a 24-bit section.
    EXPECT_EQ(VokGetDIBSectionColorTable(bitmap, 0, 2, colors), 0u);
    DeleteObject(bitmap);
}

}  // namespace
