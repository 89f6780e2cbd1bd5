// Fuzz target for the picture plug-ins' entry points: every registered
// global method that takes a Picture, called through the substitute host
// with hostile pictures and arguments chosen by the input.
//
// Pictures: 1, 24 or 32 bits, at most 64 x 64, packed or DIB section, either
// row order, any row padding, any pixels; then, as a host could get them
// wrong, descriptions with another type, handle, width or height, and packed
// headers whose depth, row order, width or image size do not match the memory.
// The host too varies: its version (which picks the plug-ins' finishing and
// registration), missing services, what newPicture makes, and newPicture
// failing at a chosen call.
//
// Whatever comes in, a call must return nil or a live picture, and once every
// object is released the host's audit must be clean: no protocol error, no
// lock left, no object leaked, no source picture changed.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_plugins.h"
#include "vok/host/host.h"
#include "vok/win32.h"

namespace {

using vok::fuzz::Check;
using vok::fuzz::Fail;
using vok::fuzz::FuzzInput;
using vok::host::Host;
using vok::host::HostConfig;
using vok::host::PictureRecipe;
using vok::host::PictureStorage;
using vok::host::RegisteredMethod;
using vok::host::Value;
using vok::host::ValueKind;

constexpr size_t kMaxInputBytes = 16 * 1024;
constexpr int32_t kMaxSide = 64;
// newPicture refuses results above this many pixels, as a host out of memory
// would: a scaling call may otherwise ask for a picture of a gigabyte.
constexpr int64_t kMaxResultPixels = int64_t{1} << 18;

// ---- The host ----------------------------------------------------------------

const double kVersions[] = {6.0, 5.5, 5.2, 5.0, 4.0, 4.5};
// Services a host may lack, each set tried with every version. Not among
// them: the reference services, without which no plug-in can keep the
// ownership rules (a source returned as the result needs its added reference).
const std::set<std::string> kMissingServices[] = {
    {},
    {"REALLockPictureDescription"},
    {"GetInterfaceRoutine"},
    {"REALBuildPictureFromDIB"},
};
constexpr size_t kHostKinds = std::size(kVersions) * std::size(kMissingServices);

// One host and its loaded plug-ins live across inputs, as the real host
// serves many calls; after each input's clean audit the host forgets the
// objects that died in it, so it holds no more than the plug-ins' own objects
// however long it lives, and an input costs the same on an old host as on a
// new one. A new host is started when an input asks for another version or
// service set (never under libFuzzer, see OnlyHost), and after kInputsPerHost
// inputs, so that a plug-in state that builds up over many calls is cut off
// now and then. A finding ends the process, so no input runs on a host that
// an earlier input left wrong. Under libFuzzer a new host means new copies of
// the plug-ins, whose counters all look new and swell the corpus (and stay
// mapped, each scanned after every input): there the bound is beyond the
// life of a -fork worker.
#ifdef VOK_LIBFUZZER
constexpr int kInputsPerHost = 1000000;
#else
constexpr int kInputsPerHost = 5000;
#endif

struct HostSlot {
    std::unique_ptr<Host> host;
    size_t key = SIZE_MAX;
    int inputs = 0;
    size_t baselineObjects = 0;  // objects alive once the plug-ins are loaded
    std::vector<const RegisteredMethod *> pictureMethods;
};

bool TakesPicture(const RegisteredMethod &m) {
    for (const auto &p : m.declaration.parameters)
        if (p.type == "Picture") return true;
    return false;
}

HostSlot &HostFor(size_t key) {
    static HostSlot slot;
    if (slot.host && slot.key == key && ++slot.inputs < kInputsPerHost) return slot;
    slot.host.reset();
    slot.inputs = 0;
    slot.pictureMethods.clear();
    HostConfig config;
    config.version = kVersions[key % std::size(kVersions)];
    config.missingServices = kMissingServices[key / std::size(kVersions)];
    // The checks read no call log: the host keeps none.
    config.recordCalls = false;
    slot.host = std::make_unique<Host>(config);
    try {
        slot.host->LoadPluginFolder(vok::fuzz::PluginFolder());
    } catch (const vok::host::HostError &e) {
        Fail(std::string("cannot load the plug-ins: ") + e.what());
    }
    vok::fuzz::KeepPluginCopiesMapped();
    slot.key = key;
    slot.baselineObjects = slot.host->LiveObjectCount();
    for (const auto &m : slot.host->methods())
        if (TakesPicture(m)) slot.pictureMethods.push_back(&m);
    auto problems = slot.host->AuditProblems(false);
    if (!problems.empty()) Fail("host audit after loading: " + problems.front());
    return slot;
}

// ---- Pictures ------------------------------------------------------------------

// A header edit made in a packed picture's own memory, before the call and
// again whenever the picture is described (the edit is idempotent).
struct HeaderEdit {
    bool bitCount = false;
    uint16_t biBitCount = 0;
    bool height = false;
    int32_t biHeight = 0;
    bool width = false;
    int32_t biWidth = 0;
    bool sizeImage = false;
    uint32_t biSizeImage = 0;

    bool any() const { return bitCount || height || width || sizeImage; }
    void Apply(BITMAPINFOHEADER &h) const {
        if (bitCount) h.biBitCount = biBitCount;
        if (height) h.biHeight = biHeight;
        if (width) h.biWidth = biWidth;
        if (sizeImage) h.biSizeImage = biSizeImage;
    }
};

// What the description of a picture says instead of the truth.
struct DescriptionEdit {
    HeaderEdit header;
    bool type = false;
    int32_t pictureType = 0;
    bool data = false;
    void *pictureData = nullptr;
    bool width = false;
    int32_t descriptionWidth = 0;
    bool height = false;
    int32_t descriptionHeight = 0;

    bool any() const { return header.any() || type || data || width || height; }
};

// Sizes that sit on the edges of what the layer checks.
int32_t EdgeSize(FuzzInput &in, int32_t truth) {
    switch (in.Byte() % 12) {
        case 0:
            return 0;
        case 1:
            return -1;
        case 2:
            return truth - 1;
        case 3:
            return truth + 1;
        case 4:
            return truth * 2;
        case 5:
            return truth / 2;
        case 6:
            return std::numeric_limits<int32_t>::max();
        case 7:
            return std::numeric_limits<int32_t>::min();
        case 8:
            return 32767;
        case 9:
            return 32768;
        case 10:
            return static_cast<int32_t>(in.Range(-4, 130));
        default:
            return in.I32();
    }
}

uint32_t EdgeImageSize(FuzzInput &in, uint32_t truth, int32_t stride, int32_t height) {
    switch (in.Byte() % 10) {
        case 0:
            return 0;
        case 1:
            return truth - 1;
        case 2:
            return truth + 1;
        case 3:
            return truth + static_cast<uint32_t>(stride);
        case 4:
            return truth * 2;
        case 5:
            return truth - static_cast<uint32_t>(stride);
        case 6:
            return static_cast<uint32_t>(height);  // one byte a row
        case 7:
            return 0xFFFFFFFFu;
        case 8:
            return truth / 2;
        default:
            return in.U32();
    }
}

struct MadePicture {
    VokPicture picture = nullptr;
    PictureRecipe layout;
    int32_t stride = 0;
    DescriptionEdit edit;
    std::vector<uint8_t> before;  // its bytes, header included, before the call
};

MadePicture ChoosePicture(FuzzInput &in) {
    static const int32_t kDepths[] = {32, 24, 1, 32, 24};
    MadePicture made;
    PictureRecipe &layout = made.layout;
    layout.depth = in.Pick(kDepths);
    layout.width = static_cast<int32_t>(in.Range(1, kMaxSide));
    layout.height = static_cast<int32_t>(in.Range(1, kMaxSide));
    uint8_t form = in.Byte();
    layout.storage = (form & 1) ? PictureStorage::DibSection : PictureStorage::PackedDib;
    layout.bottomUp = (form & 2) == 0;
    int32_t aligned = vok::host::DefaultStride(layout.width, layout.depth);
    // Sections keep aligned rows; packed pictures may carry extra padding.
    int32_t extra = layout.storage == PictureStorage::PackedDib ? (form >> 2) % 9 : 0;
    made.stride = aligned + extra;
    layout.stride = made.stride;
    layout.fill = in.Byte();
    if (layout.depth == 1)
        for (auto &b : layout.colorTable) b = in.Byte();

    // Pixels: the fill, bytes of the input, or a pattern from a small
    // generator seeded by the input, so that short inputs give busy pictures.
    size_t bytes = static_cast<size_t>(made.stride) * static_cast<size_t>(layout.height);
    switch (in.Byte() % 3) {
        case 0:
            break;
        case 1: {
            layout.pixels = in.Bytes(bytes, true);
            break;
        }
        default: {
            uint32_t state = in.U32() | 1;
            layout.pixels.resize(bytes);
            for (auto &b : layout.pixels) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                b = static_cast<uint8_t>(state);
            }
            break;
        }
    }
    return made;
}

// Chooses how `made` is described wrongly; `others` are the handles of the
// pictures made before it, whose memory a description may point at.
void ChooseEdit(FuzzInput &in, MadePicture &made, const std::vector<void *> &others) {
    uint8_t flags = in.Byte();
    // Most pictures are honest, so that the plug-ins' real work is reached.
    if ((flags & 0xC0) != 0xC0) return;
    DescriptionEdit &e = made.edit;
    const PictureRecipe &layout = made.layout;
    uint32_t truthSize = static_cast<uint32_t>(made.stride) * static_cast<uint32_t>(layout.height);
    if (flags & 1) {
        static const int32_t kTypes[] = {0, 1, 2, 7, 8, -1};
        e.type = true;
        e.pictureType = in.Pick(kTypes);
    }
    if (flags & 2) {
        e.data = true;
        switch (in.Byte() % 4) {
            case 0:
                e.pictureData = nullptr;
                break;
            case 1: {
                HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 64);
                GlobalFree(freed);
                e.pictureData = freed;
                break;
            }
            case 2:
                e.pictureData = others.empty() ? nullptr : others[in.Byte() % others.size()];
                break;
            default:
                e.pictureData = reinterpret_cast<void *>(static_cast<uintptr_t>(in.U32()));
                break;
        }
    }
    if (flags & 4) {
        e.width = true;
        e.descriptionWidth = EdgeSize(in, layout.width);
    }
    if (flags & 8) {
        e.height = true;
        e.descriptionHeight = EdgeSize(in, layout.height);
    }
    if (flags & 16) {
        HeaderEdit &h = e.header;
        uint8_t which = in.Byte();
        if (which & 1) {
            static const uint16_t kBits[] = {0, 1, 4, 8, 16, 24, 32, 64, 0xFFFF};
            h.bitCount = true;
            h.biBitCount = in.Pick(kBits);
        }
        if (which & 2) {
            h.height = true;
            h.biHeight = (which & 8) ? 0 : -(layout.bottomUp ? layout.height : -layout.height);
        }
        if (which & 4) {
            h.width = true;
            h.biWidth = EdgeSize(in, layout.width);
        }
        if ((which & 0x30) != 0) {
            h.sizeImage = true;
            h.biSizeImage = EdgeImageSize(in, truthSize, made.stride, layout.height);
        }
    }
}

// The handle that the description of `picture` names (a packed copy, already
// freed again, for a DIB section).
void *DescribedHandle(VokPicture picture) {
    using Lock = void (*)(VokPicture, PictureDescription *);
    using Unlock = void (*)(VokPicture);
    auto lock = reinterpret_cast<Lock>(Host::Resolve("lockPictureDescription"));
    auto unlock = reinterpret_cast<Unlock>(Host::Resolve("unlockPictureDescription"));
    PictureDescription d{};
    lock(picture, &d);
    unlock(picture);
    return d.pictureData;
}

void InstallEdit(Host &host, const MadePicture &made) {
    if (!made.edit.any()) return;
    DescriptionEdit e = made.edit;
    host.OverrideDescription(made.picture, [e](PictureDescription &d) {
        if (e.header.any() && d.pictureType != VOK_PICTURE_TYPE_SECTION) {
            if (auto *h = static_cast<BITMAPINFOHEADER *>(GlobalLock(d.pictureData))) {
                if (GlobalSize(d.pictureData) >= sizeof(BITMAPINFOHEADER)) e.header.Apply(*h);
                GlobalUnlock(d.pictureData);
            }
        }
        if (e.type) d.pictureType = e.pictureType;
        if (e.data) d.pictureData = e.pictureData;
        if (e.width) d.width = e.descriptionWidth;
        if (e.height) d.height = e.descriptionHeight;
    });
    // Once now, so that a packed picture's memory holds the edited header
    // before it is watched.
    DescribedHandle(made.picture);
}

// ---- Arguments -------------------------------------------------------------------

int32_t IntegerArgument(FuzzInput &in, const std::string &name) {
    static const int32_t kIntegers[] = {0,
                                        1,
                                        -1,
                                        2,
                                        3,
                                        4,
                                        5,
                                        7,
                                        8,
                                        10,
                                        16,
                                        20,
                                        24,
                                        31,
                                        32,
                                        33,
                                        50,
                                        63,
                                        64,
                                        65,
                                        99,
                                        100,
                                        101,
                                        127,
                                        128,
                                        255,
                                        256,
                                        257,
                                        -2,
                                        -100,
                                        -255,
                                        -256,
                                        1000,
                                        32767,
                                        32768,
                                        65535,
                                        65536,
                                        std::numeric_limits<int32_t>::max(),
                                        std::numeric_limits<int32_t>::min()};
    int32_t v;
    switch (in.Byte() % 4) {
        case 0:
        case 1:
            v = in.Pick(kIntegers);
            break;
        case 2:
            v = static_cast<int32_t>(in.Range(-300, 300));
            break;
        default:
            v = in.I32();
            break;
    }
    // Work grows with the step count of a blur; a large one only makes the
    // search slow.
    if (name == "repetitions") v = static_cast<int32_t>(std::clamp<int64_t>(v, -4, 100));
    return v;
}

double DoubleArgument(FuzzInput &in) {
    static const double kDoubles[] = {0.0,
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
                                      90.000001,
                                      1e-300,
                                      1e300,
                                      -1e300,
                                      0.999999,
                                      1.000001,
                                      1e9,
                                      -1e9,
                                      2147483648.0,
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::denorm_min()};
    switch (in.Byte() % 3) {
        case 0:
        case 1:
            return in.Pick(kDoubles);
        default:
            return in.Double();
    }
}

// Everything made for one call; released when the call is over.
struct CallObjects {
    explicit CallObjects(Host &h) : host(h) {}
    ~CallObjects() {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) host.Release(*it);
    }
    VokObject Keep(VokObject o) {
        if (o != nullptr) objects.push_back(o);
        return o;
    }
    Host &host;
    std::vector<VokObject> objects;
    std::vector<MadePicture> pictures;
    std::vector<void *> handles;  // the memory handle of each picture made
};

VokObject PictureArgument(FuzzInput &in, Host &host, CallObjects &call) {
    uint8_t choice = in.Byte() % 8;
    if (choice == 0) return nullptr;
    if (choice == 1 && !call.pictures.empty())  // the same picture again, as mask or fill
        return call.pictures[in.Byte() % call.pictures.size()].picture;
    MadePicture made = ChoosePicture(in);
    ChooseEdit(in, made, call.handles);
    try {
        made.picture = host.NewPicture(made.layout);
    } catch (const vok::host::HostError &e) {
        Fail(std::string("the fuzz target made a picture the host refuses: ") + e.what());
    }
    call.Keep(made.picture);
    call.handles.push_back(DescribedHandle(made.picture));
    InstallEdit(host, made);
    // Watched here rather than by the host, which would keep the copy for as
    // long as it lives.
    made.before = host.PackedDib(made.picture);
    call.pictures.push_back(made);
    return made.picture;
}

VokObject PointArgument(FuzzInput &in, Host &host, CallObjects &call) {
    if (in.Byte() % 5 == 0 || host.FindClass("Point") == nullptr) return nullptr;
    int32_t x = IntegerArgument(in, "x");
    int32_t y = IntegerArgument(in, "y");
    return call.Keep(host.Construct("Point", {Value::Int(x), Value::Int(y)}));
}

VokObject ProgressArgument(FuzzInput &in, Host &host, CallObjects &call) {
    switch (in.Byte() % 4) {
        case 0:
            return nullptr;
        case 1:
            return call.Keep(host.NewPlainObject({}));  // does not implement IProgressHandler
        default:
            return call.Keep(host.NewProgressHandler());
    }
}

Value Argument(FuzzInput &in, Host &host, CallObjects &call, const vok::host::Parameter &p) {
    switch (vok::host::KindOfType(p.type)) {
        case ValueKind::Integer:
            return Value::Int(IntegerArgument(in, p.name));
        case ValueKind::Color:
            return Value::Colour(in.Byte() % 2 ? in.U32() : in.U32() & 0xFFFFFFu);
        case ValueKind::Double:
            return Value::Dbl(DoubleArgument(in));
        case ValueKind::Boolean:
            return Value::Bool(in.Bool());
        case ValueKind::Nothing:
            return Value::None();
        case ValueKind::Object:
            break;
    }
    if (p.type == "Picture") return Value::Object(PictureArgument(in, host, call));
    if (p.type == "Point") return Value::Object(PointArgument(in, host, call));
    if (p.type == "IProgressHandler") return Value::Object(ProgressArgument(in, host, call));
    return Value::Object(nullptr);
}

// VOK_FUZZ_TRACE set: one line per call on stderr, to see what inputs do.
bool Tracing() {
    static const bool tracing = std::getenv("VOK_FUZZ_TRACE") != nullptr;
    return tracing;
}

// ---- One input ---------------------------------------------------------------------

// The only host an input may ask for, or SIZE_MAX for any. libFuzzer keeps
// the coverage counters of every library it has seen loaded, so a host that
// unloads its plug-ins would leave it reading freed memory: a libFuzzer
// process keeps one host, VOK_FUZZ_HOST (0 to 23, default 0), and passes over
// inputs made for another. The replay driver takes any host unless told.
size_t OnlyHost() {
    static const size_t only = [] {
        const char *text = std::getenv("VOK_FUZZ_HOST");
        if (text != nullptr && *text != '\0')
            return static_cast<size_t>(std::strtoul(text, nullptr, 10)) % kHostKinds;
#ifdef VOK_LIBFUZZER
        return size_t{0};
#else
        return SIZE_MAX;
#endif
    }();
    return only;
}

// False when the input is for a host other than the one allowed.
bool RunInput(FuzzInput &in) {
    uint8_t hostChoice = in.Byte();
    size_t key = hostChoice % kHostKinds;
    if (OnlyHost() != SIZE_MAX && key != OnlyHost()) return false;
    HostSlot &slot = HostFor(key);
    Host &host = *slot.host;
    host.ClearServiceCalls();
    if (slot.pictureMethods.empty()) return true;  // a host too old for the picture plug-ins

    // What newPicture makes and when it fails.
    HostConfig &config = host.mutableConfig();
    uint8_t made = in.Byte();
    config.newPictures.storage =
        (made & 1) ? PictureStorage::DibSection : PictureStorage::PackedDib;
    config.newPictures.bottomUp = (made & 2) == 0;
    config.newPictures.extraRowBytes = (made >> 2) % 5;
    config.newPictures.fill = in.Byte();
    static const int32_t kPackedTypes[] = {1, 1, 1, 1, 1, 0, 2, 7};
    config.packedPictureType = in.Pick(kPackedTypes);
    int failAt = in.Byte() % 8;  // 1..3: the n-th newPicture of the call fails
    auto calls = std::make_shared<int>(0);
    host.SetNewPictureFilter([failAt, calls](int32_t width, int32_t height, int32_t) {
        ++*calls;
        if (failAt >= 1 && failAt <= 3 && *calls == failAt) return false;
        return int64_t{width} * int64_t{height} <= kMaxResultPixels;
    });

    const RegisteredMethod &method = *slot.pictureMethods[in.Byte() % slot.pictureMethods.size()];
    const std::string name = method.declaration.name;
    auto failWith = [&](const std::string &when, const std::vector<std::string> &problems) {
        std::string all;
        for (const auto &p : problems) all += "\n  " + p;
        char version[32];
        std::snprintf(version, sizeof version, "%.1f", config.version);
        Fail(name + " (host " + version + "): host audit " + when + ":" + all);
    };
    {
        CallObjects call(host);
        std::vector<Value> arguments;
        for (const auto &p : method.declaration.parameters)
            arguments.push_back(Argument(in, host, call, p));
        Value result;
        try {
            result = host.CallMethod(method, arguments);
        } catch (const std::exception &e) {
            Fail(name + ": the host could not make the call: " + e.what());
        }
        if (Tracing())
            std::fprintf(stderr, "host %.1f: %s with %zu pictures -> %s\n", config.version,
                         name.c_str(), call.pictures.size(), result.object ? "picture" : "nil");
        if (result.kind == ValueKind::Object && result.object != nullptr) {
            Check(host.KindOf(result.object) == "Picture" && host.IsAlive(result.object),
                  name + " returned something other than a live picture");
            vok::host::PictureInfo info = host.Inspect(result.object);
            Check(info.width > 0 && info.height > 0, name + " returned an empty picture");
            host.Release(result.object);
        }
        // While the sources live: no lock left on them, none of them changed.
        std::vector<std::string> problems = host.AuditProblems(false);
        for (const MadePicture &made : call.pictures) {
            if (host.PackedDib(made.picture) != made.before)
                problems.push_back("source picture #" + std::to_string(host.IdOf(made.picture)) +
                                   " changed");
            host.OverrideDescription(made.picture, {});
        }
        if (!problems.empty()) failWith("after the call", problems);
    }

    // Every reference is given back now: nothing may be left alive.
    host.SetNewPictureFilter({});
    std::vector<std::string> problems = host.AuditProblems(false);
    if (host.LiveObjectCount() != slot.baselineObjects)
        problems.push_back(std::to_string(host.LiveObjectCount() - slot.baselineObjects) +
                           " objects left alive after the call");
    if (!problems.empty()) failWith("once everything is released", problems);
    host.ForgetDeadObjects();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInputBytes) return -1;
    FuzzInput in(data, size);
    return RunInput(in) ? 0 : -1;
}
