/*
 * Builds random arguments for a registered picture method, calls it, and checks the result and the
 * host's audit before and after giving the objects back. CallOnce walks the declared parameters in
 * order and has MakeArgument build each one, which sees the arguments made before it and hands
 * plain pictures on to MakePicture. All choices come from one generator, so a call's arguments
 * depend on every draw before it: adding, dropping or reordering a draw changes all later calls of
 * the same seed. Each object made is kept in its Argument until CallOnce releases it, and the
 * counts gather over the caller's life.
 */
#include "soak_calls.h"

#include <algorithm>
#include <limits>

#include "vok/host/picture.h"

namespace vok::soak {

using host::PictureRecipe;
using host::PictureStorage;
using host::Value;
using host::ValueKind;

// Built once, on the first call. Callers index it with i % size, so the 17 methods take turns and
// get equal shares when the number of calls is a multiple of 17.
const std::vector<std::string> &PictureMethodNames() {
    static const std::vector<std::string> names = {
        "GrayScale",     "Brightness",     "Contrast",          "ColorFilter",
        "InvertPicture", "Blend",          "EnsurePictureBits", "EnsurePictureCompatible",
        "MotionBlur",    "BilinearScale",  "StretchHorizontal", "StretchVertical",
        "RotatePicture", "FlipHorizontal", "FlipVertical",      "NTSCColorFilter",
        "TrimPicture"};
    return names;
}

// A state of 0 would stay 0 for ever, which the constructor's seed | 1 rules out; it also makes
// seeds 4 and 5 give the same sequence. The result is the upper half of the 64-bit state.
uint32_t SoakRandom::Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ >> 32);
}

// Range(-30, 30) has a span of 61, so the remainder 0..60 lands on -30..30. The sums are done in
// 64 bits because high - low may not fit in 32. low must not exceed high, and the full int32_t
// range is not allowed, as its span of 2^32 would be cut to 0 and divide by zero.
int32_t SoakRandom::Range(int32_t low, int32_t high) {
    const uint32_t span = static_cast<uint32_t>(int64_t{high} - low + 1);
    return static_cast<int32_t>(low + static_cast<int64_t>(Next() % span));
}

namespace {

constexpr int32_t kMaxSide = 24;

// Edge values for integer arguments and point coordinates: zero, both signs, neighbours such as
// 31, 32, 33 and 255, 256, and the two ends of int32_t.
const int32_t kIntegers[] = {0,
                             1,
                             -1,
                             2,
                             3,
                             4,
                             7,
                             8,
                             16,
                             24,
                             25,
                             31,
                             32,
                             33,
                             64,
                             100,
                             101,
                             127,
                             128,
                             255,
                             256,
                             -2,
                             -100,
                             -255,
                             -256,
                             1000,
                             32767,
                             32768,
                             65536,
                             std::numeric_limits<int32_t>::max(),
                             std::numeric_limits<int32_t>::min()};

// Edge values for double arguments, among them negative zero, whole quarter turns, one just short
// of 90, NaN, both infinities, and 2147483648.0, the first whole number too large for int32_t.
const double kDoubles[] = {0.0,
                           -0.0,
                           0.5,
                           1.0,
                           -1.0,
                           2.0,
                           45.0,
                           90.0,
                           180.0,
                           270.0,
                           360.0,
                           -90.0,
                           -360.0,
                           720.0,
                           89.999999,
                           1e-300,
                           1e300,
                           -1e300,
                           1e9,
                           2147483648.0,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::denorm_min()};

template <typename T, size_t N>
T Pick(SoakRandom &r, const T (&values)[N]) {
    return values[r.Next() % N];
}

const char *StorageName(PictureStorage s) {
    return s == PictureStorage::DibSection ? "section" : "packed";
}

// A mask has the same declared type as any other picture, so the parameter's name is what tells
// them apart.
bool IsMask(const host::Parameter &p) { return p.name == "mask" || p.name == "fillMask"; }

}  // namespace

// Has no destructor that releases owned; CallOnce does that. picture is set by MakePicture even
// when the value is nil, but stays false for a mask, so a mask is never taken as the measure for
// another one.
struct SoakCaller::Argument {
    Value value;
    std::string text;
    VokObject owned = nullptr;  // released after the call
    bool picture = false;
    int32_t width = 0;
    int32_t height = 0;
};

// A source is nil once in 25 draws, another picture once in 6. The size is kept in the Argument
// because a mask made later for the same call is measured on it.
SoakCaller::Argument SoakCaller::MakePicture(bool isSource) {
    Argument a;
    a.picture = true;
    // Mostly a picture; now and then nil, which every method must refuse.
    if (random_.OneIn(isSource ? 25 : 6)) {
        a.value = Value::Object(nullptr);
        a.text = "nil";
        return a;
    }
    static const int32_t kDepths[] = {1, 24, 32};
    PictureRecipe recipe;
    recipe.depth = Pick(random_, kDepths);
    recipe.width = random_.Range(1, kMaxSide);
    recipe.height = random_.Range(1, kMaxSide);
    recipe.storage = random_.OneIn(2) ? PictureStorage::DibSection : PictureStorage::PackedDib;
    recipe.bottomUp = !random_.OneIn(2);
    // Sections keep aligned rows; packed pictures may carry extra row bytes.
    const int32_t extra = recipe.storage == PictureStorage::PackedDib ? random_.Range(0, 8) : 0;
    // The pixel buffer is sized from the full stride, so the extra row bytes are filled along with
    // the pixels.
    recipe.stride = host::DefaultStride(recipe.width, recipe.depth) + extra;
    recipe.pixels.resize(static_cast<size_t>(recipe.stride) * static_cast<size_t>(recipe.height));
    // Uniform pictures (and borders) are what TrimPicture has work for.
    if (random_.OneIn(4)) {
        const auto fill = static_cast<uint8_t>(random_.OneIn(2) ? 0 : 255);
        for (auto &b : recipe.pixels) b = fill;
    } else {
        for (auto &b : recipe.pixels) b = static_cast<uint8_t>(random_.Next());
    }
    a.owned = host_.NewPicture(recipe);
    ++counts_.objectsMade;
    host_.WatchUnchanged(a.owned);
    a.value = Value::Object(a.owned);
    a.width = recipe.width;
    a.height = recipe.height;
    a.text = std::to_string(recipe.depth) + "-bit " + std::to_string(recipe.width) + "x" +
             std::to_string(recipe.height) + " " + StorageName(recipe.storage) +
             (recipe.bottomUp ? " bottom-up" : " top-down") + " stride " +
             std::to_string(recipe.stride);
    return a;
}

// made holds the arguments already built for this call, in parameter order. Plain values return
// from inside the switch; objects leave it and are told apart by type name, with nil for a type
// that no branch handles.
SoakCaller::Argument SoakCaller::MakeArgument(const host::Parameter &p,
                                              const std::vector<Argument> &made) {
    Argument a;
    switch (host::KindOfType(p.type)) {
        case ValueKind::Integer: {
            // The drawn half runs from -40 to 300, which passes both ends of 0..255.
            int32_t v = random_.OneIn(2) ? Pick(random_, kIntegers) : random_.Range(-40, 300);
            // A blur's work grows with its steps; many only make the soak slow.
            if (p.name == "repetitions" && v > 60) v = 60;
            a.value = Value::Int(v);
            a.text = std::to_string(v);
            return a;
        }
        case ValueKind::Color: {
            // One colour in three keeps all 32 random bits, so its top byte may be set; the others
            // are cut to 24 bits.
            const uint32_t c = random_.OneIn(3) ? random_.Next() : random_.Next() & 0xFFFFFFu;
            a.value = Value::Colour(c);
            a.text = "&h" + std::to_string(c);
            return a;
        }
        case ValueKind::Double: {
            // Hundredths from -1000.00 to 1000.00 in one case of three, otherwise an edge value.
            const double d =
                random_.OneIn(3) ? random_.Range(-100000, 100000) / 100.0 : Pick(random_, kDoubles);
            a.value = Value::Dbl(d);
            a.text = std::to_string(d);
            return a;
        }
        case ValueKind::Boolean:
            a.value = Value::Bool(random_.OneIn(2));
            a.text = a.value.boolean ? "true" : "false";
            return a;
        case ValueKind::Nothing:
            a.value = Value::None();
            return a;
        case ValueKind::Object:
            break;
    }
    // Has to come before the general Picture branch, which would otherwise take masks too and give
    // them sizes unrelated to the source.
    if (p.type == "Picture" && IsMask(p)) {
        // Fitting, too small or of the wrong depth, measured on the picture
        // before it (the source, or Blend's fill).
        const Argument *fit = nullptr;
        // The last live picture wins: with Blend that is the fill, or the source when the fill is
        // nil.
        for (const auto &m : made)
            if (m.picture && m.owned != nullptr) fit = &m;
        // 0 is nil, 1 fitting, 2 too small, 3 wrong depth, the order of kKinds below. Without a
        // live picture to measure on, the mask is nil whatever was drawn.
        const uint32_t kind = random_.Next() % 4;
        if (kind == 0 || fit == nullptr) {
            a.value = Value::Object(nullptr);
            a.text = "mask nil";
            return a;
        }
        PictureRecipe recipe;
        recipe.depth = kind == 3 ? (random_.OneIn(2) ? 24 : 32) : 1;
        recipe.width = fit->width;
        recipe.height = fit->height;
        if (kind == 2) {
            // Shortens one side by 1 to 8 pixels but never below 1: a width of 5 less 8 becomes 1.
            // A picture one row high can lose nothing in height, so its width is taken.
            if (random_.OneIn(2) || recipe.height == 1)
                recipe.width = std::max(1, recipe.width - random_.Range(1, 8));
            else
                recipe.height = std::max(1, recipe.height - random_.Range(1, 8));
        }
        recipe.storage = random_.OneIn(3) ? PictureStorage::DibSection : PictureStorage::PackedDib;
        recipe.bottomUp = !random_.OneIn(3);
        recipe.pixels.resize(static_cast<size_t>(host::DefaultStride(recipe.width, recipe.depth)) *
                             static_cast<size_t>(recipe.height));
        for (auto &b : recipe.pixels) b = static_cast<uint8_t>(random_.Next());
        a.owned = host_.NewPicture(recipe);
        ++counts_.objectsMade;
        host_.WatchUnchanged(a.owned);
        a.value = Value::Object(a.owned);
        static const char *kKinds[] = {"nil", "fitting", "too small", "wrong depth"};
        a.text = std::string("mask ") + kKinds[kind] + " " + std::to_string(recipe.depth) +
                 "-bit " + std::to_string(recipe.width) + "x" + std::to_string(recipe.height) +
                 " " + StorageName(recipe.storage) + (recipe.bottomUp ? " bottom-up" : " top-down");
        return a;
    }
    if (p.type == "Picture") {
        // The first parameter that is a plain picture counts as the source, even if it came out
        // nil.
        bool anyPicture = false;
        for (const auto &m : made) anyPicture = anyPicture || m.picture;
        return MakePicture(!anyPicture);
    }
    if (p.type == "Point") {
        if (random_.OneIn(6)) {
            a.value = Value::Object(nullptr);
            a.text = "point nil";
            return a;
        }
        // One coordinate in four is an edge value, so a point may lie at the very ends of int32_t,
        // far outside a picture of at most 24 x 24.
        const int32_t x = random_.OneIn(4) ? Pick(random_, kIntegers) : random_.Range(-30, 30);
        const int32_t y = random_.OneIn(4) ? Pick(random_, kIntegers) : random_.Range(-30, 30);
        a.owned = host_.Construct("Point", {Value::Int(x), Value::Int(y)});
        ++counts_.objectsMade;
        a.value = Value::Object(a.owned);
        a.text = "point " + std::to_string(x) + "," + std::to_string(y);
        return a;
    }
    if (p.type == "IProgressHandler" && !random_.OneIn(2)) {
        a.owned = host_.NewProgressHandler();
        ++counts_.objectsMade;
        a.value = Value::Object(a.owned);
        a.text = "progress handler";
        return a;
    }
    a.value = Value::Object(nullptr);
    a.text = "nil";
    return a;
}

// An unregistered method returns before anything is made or counted. Otherwise the first problem
// found is kept and later checks do not replace it, but the releases run in either case.
std::string SoakCaller::CallOnce(const std::string &method) {
    const host::RegisteredMethod *m = host_.FindMethod(method);
    if (m == nullptr) return method + " is not registered";
    std::vector<Argument> made;
    for (const auto &p : m->declaration.parameters) made.push_back(MakeArgument(p, made));

    // Uses the count before it is raised, so calls are numbered from 0 like the loop index of the
    // tests.
    std::string description = "call " + std::to_string(counts_.calls) + ": " + method + "(";
    std::vector<Value> values;
    for (size_t i = 0; i < made.size(); ++i) {
        description += (i ? ", " : "") + m->declaration.parameters[i].name + " = " + made[i].text;
        values.push_back(made[i].value);
    }
    description += ")";
    ++counts_.calls;
    MethodCounts &counts = counts_.methods[method];
    ++counts.calls;

    Value result = host_.CallMethod(*m, values);
    std::string problem;
    if (result.object == nullptr) {
        ++counts.nils;
    } else if (host_.KindOf(result.object) != "Picture" || !host_.IsAlive(result.object)) {
        problem = "the result is not a live picture";
    } else {
        ++counts.pictures;
        // result.object is not null here, so a nil first argument cannot match it.
        const bool itself = !made.empty() && result.object == made.front().owned;
        if (itself) ++counts.sourceItself;
        const host::PictureInfo info = host_.Inspect(result.object);
        if (info.width <= 0 || info.height <= 0) problem = "the result is an empty picture";
    }
    if (problem.empty()) {
        // Runs while the arguments and the result are still held, so it sees the state the method
        // itself left behind.
        const std::vector<std::string> problems = host_.AuditProblems(false);
        if (!problems.empty()) problem = "audit after the call: " + problems.front();
    }
    // When the result is the source itself, it is released here and again as an argument, so the
    // method must hand it back with a reference of its own.
    if (result.object != nullptr && host_.IsAlive(result.object)) host_.Release(result.object);
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (it->owned != nullptr) host_.Release(it->owned);
    // Dead objects report nothing more, so what releasing found is a violation.
    if (problem.empty() && !host_.violations().empty())
        problem = "audit once released: " + host_.violations().front();
    return problem.empty() ? "" : problem + "\n  in " + description;
}

}  // namespace vok::soak
