// The pixel arithmetic of the tone filters. Each formula is written once in
// its plain form (the reference) and, where the row routines use something
// faster, once in that form; the tests compare the two over every input.
// Header-only and free of host types, so the tests compile the very same code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vok::effects {

// 0 below 0, 255 above 255, else the value.
constexpr int32_t ClampToByte(int32_t value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

// A byte-to-byte map applied to each colour byte.
using ByteTable = std::array<uint8_t, 256>;

template <typename Formula>
ByteTable TabulateBytes(Formula &&formula) {
    ByteTable table{};
    for (int32_t v = 0; v < 256; ++v) table[static_cast<size_t>(v)] = formula(v);
    return table;
}

// ---- Brightness and ColorFilter ------------------------------------------------

// clamp(byte + offset), in integer arithmetic. REQUIRES: -255 <= offset <= 255.
constexpr uint8_t OffsetByte(int32_t byte, int32_t offset) {
    return static_cast<uint8_t>(ClampToByte(byte + offset));
}

inline ByteTable OffsetTable(int32_t offset) {
    return TabulateBytes([offset](int32_t v) { return OffsetByte(v, offset); });
}

// ---- Contrast --------------------------------------------------------------------

// ((value + 100) / 100) squared, every step a double: 0.0 at -100, 1.0 at 0,
// 4.0 at 100.
inline double ContrastFactor(int32_t value) {
    double factor = (value + 100.0) / 100.0;
    factor = factor * factor;
    return factor;
}

// (byte - 128) x factor + 128 in doubles, clamped to 0.0 .. 255.0 and
// truncated toward zero.
inline uint8_t ContrastByte(int32_t byte, double factor) {
    double t = (byte - 128) * factor;
    t = t + 128.0;
    if (t < 0.0)
        t = 0.0;
    else if (t > 255.0)
        t = 255.0;
    return static_cast<uint8_t>(static_cast<int32_t>(t));
}

inline ByteTable ContrastTable(int32_t value) {
    const double factor = ContrastFactor(value);
    return TabulateBytes([factor](int32_t v) { return ContrastByte(v, factor); });
}

// ---- GrayScale -------------------------------------------------------------------

// The weights of the luminance grey (types 0 and 1): the doubles nearest
// 0.587, 0.299 and 0.114.
constexpr double kGreenWeight = 0.587;
constexpr double kRedWeight = 0.299;
constexpr double kBlueWeight = 0.114;

// Reference: 0.587 G + 0.299 R + 0.114 B, summed in that order in extended
// precision (a 64-bit significand), truncated toward zero.
inline uint8_t WeightedGreyReference(int32_t red, int32_t green, int32_t blue) {
    long double sum = static_cast<long double>(kGreenWeight) * green;
    sum = sum + static_cast<long double>(kRedWeight) * red;
    sum = sum + static_cast<long double>(kBlueWeight) * blue;
    return static_cast<uint8_t>(static_cast<int32_t>(sum));
}

// The same grey in integers. With a 64-bit significand the reference never
// rounds: each weight is a multiple of 2^-56 (0.587 of 2^-53, 0.299 of
// 2^-54, 0.114 of 2^-56), so every product and partial sum below 256 has at
// most 64 significant bits. The extended sum is therefore the exact sum, and
// its truncation is the exact sum in units of 2^-56 shifted right by 56. This
// form does not depend on the x87 precision control, which a 32-bit Windows
// host may have set to 53 bits.
constexpr uint64_t kWeightUnitsPerOne = uint64_t{1} << 56;
constexpr uint64_t WeightUnits(double weight) {
    return static_cast<uint64_t>(weight * static_cast<double>(kWeightUnitsPerOne));
}

static_assert(static_cast<double>(WeightUnits(kGreenWeight)) ==
                      kGreenWeight * static_cast<double>(kWeightUnitsPerOne) &&
                  static_cast<double>(WeightUnits(kRedWeight)) ==
                      kRedWeight * static_cast<double>(kWeightUnitsPerOne) &&
                  static_cast<double>(WeightUnits(kBlueWeight)) ==
                      kBlueWeight * static_cast<double>(kWeightUnitsPerOne),
              "every grey weight is a whole number of 2^-56 units");
static_assert(WeightUnits(kGreenWeight) + WeightUnits(kRedWeight) + WeightUnits(kBlueWeight) <
                  kWeightUnitsPerOne,
              "the weights add up to less than 1, so 255 of each stays below 2^64");

// weight x byte in units of 2^-56, for every byte value.
using WeightTable = std::array<uint64_t, 256>;
constexpr WeightTable WeightedBytes(double weight) {
    WeightTable table{};
    for (uint64_t v = 0; v < 256; ++v) table[v] = WeightUnits(weight) * v;
    return table;
}

inline constexpr WeightTable kGreenUnits = WeightedBytes(kGreenWeight);
inline constexpr WeightTable kRedUnits = WeightedBytes(kRedWeight);
inline constexpr WeightTable kBlueUnits = WeightedBytes(kBlueWeight);

// The sum stays below 255 x 2^56 < 2^64: the weights add up to less than 1.
constexpr uint8_t WeightedGrey(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint8_t>((kGreenUnits[green] + kRedUnits[red] + kBlueUnits[blue]) >> 56);
}

// Type 2: (R + G + B) / 3, integer division.
constexpr uint8_t AverageGrey(int32_t red, int32_t green, int32_t blue) {
    return static_cast<uint8_t>((red + green + blue) / 3);
}

// Every other type: (4 G + 3 R + 2 B) / 9, integer division.
constexpr uint8_t IntegerWeightedGrey(int32_t red, int32_t green, int32_t blue) {
    return static_cast<uint8_t>((4 * green + 3 * red + 2 * blue) / 9);
}

}  // namespace vok::effects
