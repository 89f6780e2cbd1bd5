/*
 * Builds test pictures as byte arrays, turns them into host picture objects, calls the plug-in's
 * methods by name through the host and checks the returned pixels. StartEffects3 has to run first,
 * because the other fixture methods work through the host it starts. A source then goes from an
 * Image through MakePicture into a call wrapper, and ExpectResult reads the answer back and
 * compares it with a ColorBytes. Rows stay in stored order throughout, so no step flips them. The
 * fill value set at start-up is what later reveals writes outside the colour bytes.
 */
#include "picture_fixture.h"

namespace vok::test {

Image BlankImage(int32_t width, int32_t height, int32_t depth, bool bottomUp, uint8_t fill,
                 int32_t extraStride) {
    Image image;
    image.width = width;
    image.height = height;
    image.depth = depth;
    image.bottomUp = bottomUp;
    image.stride = host::DefaultStride(width, depth) + extraStride;
    // Widening to size_t before the multiplication keeps large pictures from overflowing 32 bits.
    // The fill covers row padding and any fourth pixel byte as well.
    image.bytes.assign(static_cast<size_t>(image.stride) * height, fill);
    return image;
}

// Draws one number per stored byte, padding included, so a changed size or extraStride shifts
// every later value taken from the same generator.
Image RandomImage(std::mt19937 &rng, int32_t width, int32_t height, int32_t depth, bool bottomUp,
                  int32_t extraStride) {
    Image image = BlankImage(width, height, depth, bottomUp, 0, extraStride);
    // The distribution is over int because the standard does not allow uint8_t as its result type.
    std::uniform_int_distribution<int> byte(0, 255);
    for (uint8_t &b : image.bytes) b = static_cast<uint8_t>(byte(rng));
    return image;
}

// Keeps three bytes per pixel and drops padding and any fourth byte: a 4 x 3 picture gives 36
// bytes at 24 or 32 bits.
ColorBytes SourceColors(const Image &image) {
    ColorBytes colors;
    colors.width = image.width;
    colors.height = image.height;
    colors.bgr.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (int32_t r = 0; r < image.height; ++r)
        for (int32_t x = 0; x < image.width; ++x)
            for (int k = 0; k < 3; ++k) colors.At(r, x, k) = image.At(r, x, k);
    return colors;
}

void Effects3Test::StartEffects3(double version) {
    host::HostConfig config;
    config.version = version;
    StartEffects3(config);
}

// Overwrites the caller's fill and extra row bytes, since ExpectResult depends on them; other
// settings, such as packedPictureType, pass through.
void Effects3Test::StartEffects3(host::HostConfig config) {
    config.newPictures.fill = kNewPictureFill;
    config.newPictures.extraRowBytes = kExtraRowBytes;
    StartHost(config, {"VokEffects3"});
}

// The caller releases the returned picture. A failed creation is recorded, yet null is still
// returned.
VokPicture Effects3Test::MakePicture(const Image &image, host::PictureStorage storage) {
    host::PictureRecipe recipe;
    recipe.width = image.width;
    recipe.height = image.height;
    recipe.depth = image.depth;
    recipe.storage = storage;
    recipe.bottomUp = image.bottomUp;
    recipe.stride = image.stride;
    recipe.pixels = image.bytes;
    VokPicture p = H().NewPicture(recipe);
    EXPECT_NE(p, nullptr);
    return p;
}

Image Effects3Test::Read(VokPicture picture) {
    const host::PictureInfo info = H().Inspect(picture);
    Image image;
    image.width = info.width;
    image.height = info.height;
    image.depth = info.depth;
    image.bottomUp = info.bottomUp;
    image.stride = info.stride;
    image.bytes = info.pixels;
    return image;
}

void Effects3Test::ExpectResult(VokPicture picture, int32_t depth, const ColorBytes &expected,
                                const std::string &what) {
    SCOPED_TRACE(what);
    // A failed ASSERT leaves only this function, so callers still have to test for null before
    // releasing. The size checks keep the loops below within both arrays.
    ASSERT_NE(picture, nullptr);
    const Image image = Read(picture);
    ASSERT_EQ(image.width, expected.width);
    ASSERT_EQ(image.height, expected.height);
    ASSERT_EQ(image.depth, depth);
    const size_t rowBytes = static_cast<size_t>(image.width) * image.BytesPerPixel();
    int mismatches = 0;
    for (int32_t r = 0; r < image.height; ++r) {
        for (int32_t x = 0; x < image.width; ++x) {
            for (int k = 0; k < 3; ++k) {
                // The counter rises only on a difference; the first five are printed and the total
                // is checked at the end.
                if (image.At(r, x, k) != expected.At(r, x, k) && ++mismatches <= 5) {
                    ADD_FAILURE() << "row " << r << " column " << x << " byte " << k << ": "
                                  << int(image.At(r, x, k)) << ", expected "
                                  << int(expected.At(r, x, k));
                }
            }
            // The fourth byte must still hold the fill of the new picture.
            if (depth == 32) {
                EXPECT_EQ(image.At(r, x, 3), kNewPictureFill) << r << "," << x;
            }
        }
        // Padding must be untouched too: at width 5 and 24 bits, the bytes from 15 up to the
        // stride.
        for (size_t b = rowBytes; b < static_cast<size_t>(image.stride); ++b)
            EXPECT_EQ(image.bytes[static_cast<size_t>(r) * image.stride + b], kNewPictureFill);
    }
    EXPECT_EQ(mismatches, 0);
}

// A nil answer must also arrive as kind Object, with a null pointer inside.
VokPicture Effects3Test::CallPicture(const std::string &method,
                                     const std::vector<host::Value> &arguments) {
    const host::Value v = H().Call(method, arguments);
    EXPECT_EQ(v.kind, host::ValueKind::Object);
    return v.object;
}

VokPicture Effects3Test::MotionBlur(VokPicture src, int32_t repetitions, double angle,
                                    int32_t distance, int32_t blurType, VokPicture mask,
                                    VokObject progress) {
    using host::Value;
    // Arguments are matched by position, so their order here is part of the call.
    return CallPicture("MotionBlur",
                       {Pic(src), Value::Int(repetitions), Value::Dbl(angle), Value::Int(distance),
                        Value::Int(blurType), Pic(mask), Value::Object(progress)});
}

VokPicture Effects3Test::BilinearScale(VokPicture src, int32_t width, int32_t height,
                                       VokObject progress) {
    using host::Value;
    return CallPicture("BilinearScale",
                       {Pic(src), Value::Int(width), Value::Int(height), Value::Object(progress)});
}

VokPicture Effects3Test::StretchHorizontal(VokPicture src, int32_t width, VokObject progress) {
    using host::Value;
    return CallPicture("StretchHorizontal", {Pic(src), Value::Int(width), Value::Object(progress)});
}

VokPicture Effects3Test::StretchVertical(VokPicture src, int32_t height, VokObject progress) {
    using host::Value;
    return CallPicture("StretchVertical", {Pic(src), Value::Int(height), Value::Object(progress)});
}

// Keeps call order and repeats, so an empty list means that nothing was logged.
std::vector<std::string> Effects3Test::ServiceNames() {
    std::vector<std::string> names;
    for (const auto &call : H().serviceCalls()) names.push_back(call.service);
    return names;
}

int Effects3Test::CountCalls(const std::string &service) {
    int n = 0;
    for (const auto &call : H().serviceCalls()) n += call.service == service ? 1 : 0;
    return n;
}

// One report per twentieth row, then the closing pair. With 45 for all three: (0,45), (20,45),
// (40,45), (45,45). With 20 the loop stops before 20, giving (0,20), (20,20).
Reports WalkReports(int32_t count, int32_t total, int32_t closing) {
    Reports reports;
    for (int32_t i = 0; i < count; i += 20) reports.emplace_back(i, total);
    reports.emplace_back(closing, closing);
    return reports;
}

}  // namespace vok::test
