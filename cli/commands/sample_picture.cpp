/*
 * Draws the demo pictures in code, so no image files are needed and the same pixels come out on
 * every run. Each function paints on a Canvas with the origin at the top left and converts the
 * finished image to a Dib of the wanted depth. The helpers for the sample use fixed coordinates
 * that fit 320 x 200 and overlap on purpose, so a different size or a different order of painting
 * gives a different picture. FramedPicture builds on SamplePicture and follows its changes.
 */
#include "sample_picture.h"

#include "canvas.h"

namespace vok::cli {

namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// Fully saturated hue (0..359 degrees) at brightness `value` (0..255).
Rgb Hue(int32_t degrees, int32_t value) {
    // In each 60-degree sector one channel is full, one is zero and one moves. For 90 degrees at
    // 200: sector 1, within 30, rising 100, falling 100, giving (100, 200, 0). The default case is
    // the last sector, 300 to 359.
    int32_t sector = degrees / 60, within = degrees % 60;
    int32_t rising = value * within / 60, falling = value - rising;
    switch (sector) {
        case 0:
            return {uint8_t(value), uint8_t(rising), 0};
        case 1:
            return {uint8_t(falling), uint8_t(value), 0};
        case 2:
            return {0, uint8_t(value), uint8_t(rising)};
        case 3:
            return {0, uint8_t(falling), uint8_t(value)};
        case 4:
            return {uint8_t(rising), 0, uint8_t(value)};
        default:
            return {uint8_t(value), 0, uint8_t(falling)};
    }
}

void ColourBars(Canvas &canvas) {
    // Eight bars of 40 pixels fill the width of 320 exactly, and their height of 40 ends where the
    // gradient starts.
    const Rgb bars[8] = {kWhite,        {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                         {255, 0, 255}, {255, 0, 0},   {0, 0, 255},   kBlack};
    for (int i = 0; i < 8; ++i) canvas.FillRect(i * 40, 0, 40, 40, bars[i]);
}

void Gradient(Canvas &canvas) {
    // The hue runs once around the circle across the width, reaching 358 at x = 319, so it stays
    // below 360. Brightness falls from 255 at y = 40 to 67 at y = 179, so the hues stay visible at
    // the bottom.
    for (int32_t y = 40; y < 180; ++y)
        for (int32_t x = 0; x < kSampleWidth; ++x)
            canvas.Set(x, y, Hue(x * 360 / kSampleWidth, 255 - (y - 40) * 190 / 140));
}

// Red, green and blue discs whose overlaps mix additively.
void ColourCircles(Canvas &canvas) {
    struct Disc {
        int32_t cx, cy;
    } red{62, 92}, green{102, 92}, blue{82, 126};
    const int32_t r = 30;
    auto inside = [r](Disc d, int32_t x, int32_t y) {
        return (x - d.cx) * (x - d.cx) + (y - d.cy) * (y - d.cy) <= r * r;
    };
    // The scanned box holds all three discs, which span x 32 to 132 and y 62 to 156; moving a disc
    // may mean widening it. Pixels outside the discs keep the gradient. At (82, 104) all three
    // overlap and give white.
    for (int32_t y = 55; y < 160; ++y) {
        for (int32_t x = 25; x < 140; ++x) {
            bool inRed = inside(red, x, y), inGreen = inside(green, x, y),
                 inBlue = inside(blue, x, y);
            if (inRed || inGreen || inBlue)
                canvas.Set(x, y,
                           {uint8_t(inRed ? 255 : 0), uint8_t(inGreen ? 255 : 0),
                            uint8_t(inBlue ? 255 : 0)});
        }
    }
}

void Checkerboard(Canvas &canvas) {
    for (int32_t row = 0; row < 5; ++row)
        for (int32_t column = 0; column < 14; ++column)
            canvas.FillRect(170 + column * 10, 48 + row * 10, 10, 10,
                            (row + column) % 2 ? kBlack : kWhite);
}

void Rings(Canvas &canvas) {
    canvas.FillCircle(270, 140, 34, kWhite);
    // Bands three pixels deep, from radii 5 to 8 up to 29 to 32, leave a white rim inside the disc
    // of radius 34.
    for (int32_t radius = 8; radius <= 32; radius += 8)
        canvas.Ring(270, 140, radius - 3, radius, kBlack);
}

// A fan of one-pixel lines: fine detail that scaling and blurring change.
void LineFan(Canvas &canvas) {
    for (int32_t i = 0; i <= 12; ++i) canvas.Line(150, 170, 175 + i * 5, 112, kBlack);
}

void Lettering(Canvas &canvas) {
    canvas.Text(172, 104, "VOK", 2, kBlack);
    canvas.Text(8, 166, "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789", 1, kWhite);
}

void GreyRamp(Canvas &canvas) {
    for (int32_t i = 0; i < 16; ++i) {
        // 15 x 17 = 255, so the sixteen steps run evenly from black to full white.
        uint8_t grey = uint8_t(i * 17);
        canvas.FillRect(i * 20, 180, 20, 20, {grey, grey, grey});
    }
}

}  // namespace

Dib SamplePicture() {
    Canvas canvas(kSampleWidth, kSampleHeight, kBlack);
    // Later calls paint over earlier ones: the gradient must come before the discs, board, rings,
    // lines and letters that lie on it.
    ColourBars(canvas);
    Gradient(canvas);
    ColourCircles(canvas);
    Checkerboard(canvas);
    Rings(canvas);
    LineFan(canvas);
    Lettering(canvas);
    GreyRamp(canvas);
    return DibFromColour(canvas.image(), 32, true);
}

Dib SampleMask() {
    Canvas canvas(kSampleWidth, kSampleHeight, kBlack);
    canvas.FillCircle(150, 100, 60, kWhite);
    // Stripes start at 250, 270, 290 and 310; the last one ends exactly at the right edge.
    for (int32_t x = 250; x < kSampleWidth; x += 20)
        canvas.FillRect(x, 0, 10, kSampleHeight, kWhite);
    return DibFromColour(canvas.image(), 1, true);
}

Dib OverlayPicture() {
    Canvas canvas(kSampleWidth, kSampleHeight, kBlack);
    for (int32_t y = 0; y < kSampleHeight; ++y) {
        for (int32_t x = 0; x < kSampleWidth; ++x) {
            uint8_t red = uint8_t(x * 255 / (kSampleWidth - 1)),
                    green = uint8_t(y * 255 / (kSampleHeight - 1));
            uint8_t blue = uint8_t(255 - (red + green) / 2);
            // Evaluated from left to right, this gives diagonal bands 12 pixels wide: x + y from 0
            // to 11 is a stripe, 12 to 23 is not. The other bands reuse the same channels, halved
            // and swapped.
            bool stripe = (x + y) / 12 % 2 == 0;
            canvas.Set(
                x, y,
                stripe ? Rgb{red, green, blue} : Rgb{uint8_t(blue / 2), uint8_t(red / 2), green});
        }
    }
    canvas.Text(40, 72, "BLEND", 9, kWhite);
    return DibFromColour(canvas.image(), 32, true);
}

Dib FramedPicture() {
    Dib sample = SamplePicture();
    ColourImage colours = ColourFromDib(sample);
    Canvas canvas(kSampleWidth + 2 * kFrameWidth, kSampleHeight + 2 * kFrameWidth, kWhite);
    for (int32_t y = 0; y < colours.height; ++y) {
        for (int32_t x = 0; x < colours.width; ++x) {
            // The colour image is packed, three bytes a pixel with no padding between rows, and
            // stored blue first, hence the reversed indexes below. Pixel (1, 2) starts at (2 x 320
            // + 1) x 3 = 1923.
            const uint8_t *pixel =
                colours.bgr.data() + (size_t(y) * size_t(colours.width) + size_t(x)) * 3;
            canvas.Set(x + kFrameWidth, y + kFrameWidth, {pixel[2], pixel[1], pixel[0]});
        }
    }
    return DibFromColour(canvas.image(), 32, true);
}

}  // namespace vok::cli
