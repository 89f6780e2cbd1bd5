// Fuzz target for VokCalCtrl's CalendarControl, driven through the
// substitute host as a BASIC program and its window drive it.
//
// An input chooses the host (version 5.0, 5.2, 5.5 or 6.0, built application
// or design environment, the fill of new instances' data: fixed while one
// host lives, taken from the input that starts it), today's date and the tick
// count, then up to kMaxOperations operations on at most kMaxControls
// controls: property sets of every registered property by its declared type
// with hostile values, property reads, days added to SpecialDays and
// MarkedDays as `vok calendar --special` adds them, day and month names
// assigned (nil too) and read, clicks and contextual clicks anywhere (double
// clicks too), pointer moves and exits, paints on and off screen, enabling,
// bounds, tick advances (wrapping too), Dates, Strings and DateDictionaries
// the input holds, shares between controls and changes under them, and event
// handlers that answer, cancel, or change the control while they run.
//
// Checked after every operation: no host violation; every control's selected
// cell in 0 to 42, shown month in 1 to 12, first weekday in 0 to 6, origin
// following DrawFrame, and day cells equal to the month grid of its shown
// month; every reference the input can account for exact (Dates held as
// limits, Strings held as names, dictionaries). Checked as they happen: event
// arguments in range and, when no handler changed the control meanwhile,
// DayClicked's weekday that of its date; events only through handlers the
// control looked up (at creation below 5.5, at opening from 5.5 on); MouseDown
// with the click's control coordinates first and its answer the click's
// result; a disabled control's clicks and moves change nothing; a paint asks
// QueryDayEnabled once for each day of the shown month; the getters' answers.
// Once everything is released the host has as many live objects as before
// the input and its audit is clean.
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_host_audit.h"
#include "fuzz_input.h"
#include "fuzz_plugins.h"
#include "fuzz_trail.h"
#include "vok/host/host.h"
#include "vok/host/invoke.h"
#include "vok/win32.h"

namespace {

using vok::fuzz::Fail;
using vok::fuzz::FuzzInput;
using vok::host::CalendarDate;
using vok::host::EventHandler;
using vok::host::Host;
using vok::host::HostConfig;
using vok::host::RegisteredClass;
using vok::host::RegisteredProperty;
using vok::host::Value;
using vok::host::ValueKind;

constexpr size_t kMaxInputBytes = 4 * 1024;
constexpr int kMaxOperations = 96;
constexpr size_t kMaxControls = 3;
constexpr size_t kMaxHeld = 24;  // of each kind: Dates, Strings, dictionaries
// Drawings (header and grid) per input, after which the input ends: each
// draws some fifty texts and copies two pictures through the host, the
// costliest operation by far (with ten an input took half again as long).
// Three still let one input paint, change and paint again.
constexpr int kMaxDrawingsPerInput = 3;
// Handler actions per operation: each rebuilds and redraws, and one that
// raises events inside another's handler runs none itself.
constexpr int kActionsPerOperation = 3;

using vok::fuzz::Noting;
using vok::fuzz::Tracing;

// ---- The control's data block ---------------------------------------------------

// Byte offsets of the fields every build lays out alike.
namespace at {
constexpr int kFirstDayOfWeek = 0;
constexpr int kShownMonth = 8;
constexpr int kShownYear = 12;
constexpr int kDrawFrame = 17;
constexpr int kYearHover = 18;
constexpr int kHideYearArrows = 21;
constexpr int kPainted = 26;
constexpr int kAutoLocalize = 27;
constexpr int kInitMinMonth = 52;
constexpr int kInitMinDay = 56;
constexpr int kInitMaxMonth = 76;
constexpr int kInitMaxDay = 80;
constexpr int kOriginX = 88;
constexpr int kOriginY = 92;
constexpr int kSelectedCell = 96;
constexpr int kDayCells = 104;
constexpr int kFixedEnd = kDayCells + 42 * 4;  // the pointer fields follow
}  // namespace at

int32_t Word(const uint8_t *block, int offset) {
    int32_t v;
    std::memcpy(&v, block + offset, 4);
    return v;
}

enum Event {
    kSelectedChanged,
    kYearFieldClicked,
    kMouseExit,
    kDayClicked,
    kDayDoubleClicked,
    kMouseDown,
    kQueryDayEnabled,
    kEventCount
};
const char *const kEventNames[kEventCount] = {"SelectedChanged", "YearFieldClicked", "MouseExit",
                                              "DayClicked",      "DayDoubleClicked", "MouseDown",
                                              "QueryDayEnabled"};

const char *const kEnabledProperties[7] = {"SundayEnabled",    "MondayEnabled",   "TuesdayEnabled",
                                           "WednesdayEnabled", "ThursdayEnabled", "FridayEnabled",
                                           "SaturdayEnabled"};
const char *const kDaysProperties[2] = {"SpecialDays", "MarkedDays"};
// The day headers (Sunday first) and month names a control starts with.
const char *const kEnglishNames[19] = {"S",   "M",   "T",   "W",   "T",   "F",   "S",
                                       "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                                       "Aug", "Sep", "Oct", "Nov", "Dec"};

// ---- The calendar of the host's Date ----------------------------------------------
// Proleptic Gregorian in 64 bits, so every 32-bit year has its months.

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int32_t DaysInMonth(int64_t year, int32_t month) {
    static const int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : kLengths[month - 1];
}

// 0 = Sunday; 1 January 1970 was a Thursday.
int WeekdayIndex(int64_t year, int32_t month, int32_t day) {
    int64_t w = (DaysFromCivil(year, month, day) + 4) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

// The 42 day cells of a month shown with `firstDay` in column 1.
std::array<int32_t, 42> MonthGrid(int64_t year, int32_t month, int32_t firstDay) {
    std::array<int32_t, 42> cells{};
    const int32_t previous = month == 1 ? 31 : DaysInMonth(year, month - 1);
    const int32_t length = DaysInMonth(year, month);
    const int32_t first =
        (WeekdayIndex(year, month, 1) - firstDay + 7) % 7;  // cell index of the 1st
    for (int32_t k = 0; k < first; ++k) cells[k] = -(previous - first + 1 + k);
    for (int32_t d = 1; d <= length; ++d) cells[first + d - 1] = d;
    for (int32_t k = first + length, next = 1; k < 42; ++k, ++next) cells[k] = -next;
    return cells;
}

// ---- The host ----------------------------------------------------------------------

const double kVersions[] = {5.0, 5.2, 5.5, 6.0};
const uint8_t kFills[] = {0x00, 0x00, 0xFF, 0x01};  // new instances' data; 0 expected

struct HostKind {
    size_t version = 0;
    bool inRuntime = true;
    uint8_t fill = 0;
    bool operator==(const HostKind &o) const {
        return version == o.version && inRuntime == o.inRuntime && fill == o.fill;
    }
};

std::string KindText(const HostKind &k) {
    char text[64];
    std::snprintf(text, sizeof text, "host %.1f, %s, fill 0x%02X", kVersions[k.version],
                  k.inRuntime ? "built application" : "design environment", k.fill);
    return text;
}

// One host and its copy of VokCalCtrl serve many inputs; after each input's
// clean audit the host forgets the objects that died in it (a paint makes
// dozens), so an input costs the same on an old host as on a new one. A
// finding ends the process. The replay driver starts a new host every
// kInputsPerHost inputs, so that a run of many inputs meets several kinds.
// Under libFuzzer a new host is a new copy of the plug-in, whose counters look
// new and swell the corpus (and stay mapped, each scanned after every input):
// there the bound is beyond the life of a -fork worker, and each worker takes
// the kind of the first input it runs.
#ifdef VOK_LIBFUZZER
constexpr int kInputsPerHost = 1000000;
#else
constexpr int kInputsPerHost = 100;
#endif

using DateFieldSetter = void (*)(VokDate, int32_t, int32_t);

struct HostSlot {
    std::unique_ptr<Host> host;
    HostKind kind;
    int inputs = 0;
    size_t baselineObjects = 0;
    const RegisteredClass *control = nullptr;
    void *nameSetters[2] = {};  // DayName, MonthName
    DateFieldSetter setDateField = nullptr;
    uint32_t doubleClickTime = 0;
    // What the controls hold, listed by every check of references (see
    // CheckReferences); kept across inputs, so that a check allocates nothing.
    std::vector<VokObject> holdings;
};

// The host an input runs on: the current one, unless it has served
// kInputsPerHost inputs, or the input insists (a first byte of 0xF8 or more)
// on a kind other than the current one's, so that a kept crash replays on its
// host among other inputs. A new host takes its kind from the input's first
// two bytes. Under libFuzzer no input insists: every new host maps another
// copy of the plug-in for good, and the seeds, which all insist, would start
// one for nearly every input.
HostSlot &HostFor(uint8_t choice, uint8_t fillChoice) {
    static HostSlot slot;
    const HostKind wanted{choice % 4u, (choice / 4u) % 2u == 0, kFills[fillChoice % 4u]};
#ifdef VOK_LIBFUZZER
    const bool insist = false;
#else
    const bool insist = choice >= 0xF8;
#endif
    if (slot.host && slot.inputs < kInputsPerHost && (!insist || slot.kind == wanted)) {
        ++slot.inputs;
        return slot;
    }
    slot.host.reset();
    HostConfig config;
    config.version = kVersions[wanted.version];
    config.inRuntime = wanted.inRuntime;
    config.instanceFill = wanted.fill;
    // The checks read no call log: the host keeps none, which saves an
    // allocation or two on every service call.
    config.recordCalls = false;
    slot.host = std::make_unique<Host>(config);
    slot.kind = wanted;
    slot.inputs = 1;
    try {
        slot.host->LoadPlugin(vok::fuzz::PluginFolder() + "/VokCalCtrl.so");
    } catch (const vok::host::HostError &e) {
        Fail(std::string("cannot load VokCalCtrl: ") + e.what());
    }
    vok::fuzz::KeepPluginCopiesMapped();
    slot.control = slot.host->FindClass("CalendarControl");
    if (slot.control == nullptr || !slot.control->isControl)
        Fail("VokCalCtrl registers no control CalendarControl");
    const char *const names[2] = {"DayName", "MonthName"};
    for (int i = 0; i < 2; ++i) {
        slot.nameSetters[i] = nullptr;
        for (const auto &m : slot.control->methods)
            if (m.declaration.name == names[i]) slot.nameSetters[i] = m.setter;
        if (slot.nameSetters[i] == nullptr)
            Fail(std::string("CalendarControl registers no setter of ") + names[i]);
    }
    slot.setDateField = reinterpret_cast<DateFieldSetter>(Host::Resolve("dateFieldSetter"));
    slot.doubleClickTime = GetDoubleClickTime();
    slot.baselineObjects = slot.host->LiveObjectCount();
    auto problems = slot.host->AuditProblems(false);
    if (!problems.empty()) Fail("host audit after loading: " + problems.front());
    return slot;
}

// ---- What one input holds ------------------------------------------------------------

// What an event handler does, chosen by the input.
struct Behaviour {
    enum Mode : uint8_t { kAnswer, kCancel, kAct, kPattern };
    uint8_t mode = kAnswer;
    int32_t answer = 0;
    // kPattern (QueryDayEnabled): false for days with day % modulus == rest.
    uint8_t modulus = 2;
    uint8_t rest = 0;
    // kAct: one change of the control while the handler runs.
    uint8_t action = 0;
    int32_t value = 0;
    int32_t year = 0, month = 0, day = 0;
};

struct NameSlot {
    std::optional<VokObject> handle;  // unknown: a String the control made itself
    std::optional<std::string> text;  // unknown: the locale's
};

struct Control {
    VokObject handle = nullptr;
    int64_t id = 0;
    bool open = false;
    bool enabled = true;
    std::array<bool, kEventCount> installed{};  // the host has a handler
    std::array<bool, kEventCount> known{};      // the control looked it up
    std::array<Behaviour, kEventCount> behaviour{};
    // MinDate and MaxDate: the Date held (nil for none); unknown for one the
    // control made from its initial settings.
    std::array<std::optional<VokObject>, 2> limits{std::optional<VokObject>(VokObject{}),
                                                   std::optional<VokObject>(VokObject{})};
    std::array<NameSlot, 19> names;  // seven day headers (Sunday first), twelve months
    std::array<bool, 2> tables{};    // SpecialDays, MarkedDays: the control holds one
    // The day cells its shown month should have, as MonthGrid made them for
    // the year, month and first weekday of the last check (when `gridMade`).
    bool gridMade = false;
    int64_t gridYear = 0;
    int32_t gridMonth = 0;
    int32_t gridFirstDay = 0;
    std::array<int32_t, 42> grid{};
};

enum class HeldKind { Date, String, Dictionary };

// An object the input has had references to.
struct Held {
    VokObject handle = nullptr;
    HeldKind kind = HeldKind::Date;
    int references = 0;  // the input's
    bool table = false;  // a dictionary with a table
};

// One event as a handler saw it. Its arguments are kept in place (an event
// has at most four, and a paint raises some thirty): missing ones read 0.
struct SeenEvent {
    const Control *control = nullptr;
    int event = 0;
    std::array<int32_t, 4> arguments{};
    int32_t answer = 0;
};

class Session;
Session *g_session = nullptr;  // the input being run, for the event handlers

class Session {
public:
    Session(FuzzInput &in, HostSlot &slot) : in_(in), host_(*slot.host), slot_(slot) {}

    void Run();
    int32_t OnEvent(int event, VokObject control, const std::vector<int32_t> &arguments);

private:
    // ---- Choices
    int32_t Integer();
    int32_t AnyInteger();
    int32_t Coordinate();
    void ChooseClick(const Control &c, int32_t &x, int32_t &y);
    void ChooseDateFields(int32_t &year, int32_t &month, int32_t &day);
    Behaviour ChooseBehaviour();
    std::string ChooseText();
    Control *ChooseControl();
    Held *ChooseHeld(HeldKind kind);
    VokDate ChooseDateValue();
    VokObject ChooseDictionaryValue(bool &table);
    VokString ChooseStringValue();
    Held *Keep(VokObject handle, HeldKind kind);

    // ---- Changes the model follows (operations and handler actions)
    void SetLimit(Control &c, int which, VokDate date);
    void SetName(Control &c, bool months, int32_t number, VokString text);
    void SetBoolean(Control &c, const std::string &name, bool value);
    void SetEnabled(Control &c, bool enabled);
    void InitialLimitsReplaced(Control &c);
    void RunAction(Control &c, const Behaviour &b);

    // ---- Checks
    // A line of the trail a finding prints (the last operations), built only
    // when it can be printed: see Noting.
    template <typename Text>
    void Note(const Text &text) {
        if (Noting()) NoteLine(text());
    }
    void NoteLine(const std::string &what);
    [[noreturn]] void Failed(const std::string &what);
    // Failed with a printf text; both out of line.
    [[noreturn, gnu::noinline, gnu::cold]] void FailedF(const char *format, ...)
        __attribute__((format(printf, 2, 3)));
    [[gnu::noinline]] bool IsDate(VokObject object) const;
    std::string Name(const Control &c) const;
    void CheckControl(Control &c);
    void CheckReferences();
    void CheckStep();
    void CheckEventArguments(const Control &c, int event, const std::vector<int32_t> &a);
    // The fields before the pointers, as a click or move found them.
    using Fixed = std::array<uint8_t, at::kFixedEnd>;
    Fixed FixedBytes(const Control &c) const;

    // ---- Operations
    using Operation = void (Session::*)();
    static const Operation kOperations[32];
    void MakeControl();
    void OpenControl();
    void CloseControl();
    void ReleaseControl();
    void SetAnyProperty();
    void GetAnyProperty();
    void Click() { ClickWith(false); }
    void ContextClick() { ClickWith(true); }
    void ClickWith(bool contextual);
    void DoubleClick();
    void Move();
    void Exit();
    void Paint() { PaintWith(false); }
    void PaintOffscreen() { PaintWith(true); }
    void PaintWith(bool offscreen);
    void Enable();
    void AdvanceTicks();
    void AddDay();
    void AssignName();
    void ReadName();
    void MakeDate();
    void ChangeDateField();
    void MakeDictionary();
    void ReleaseHeld();
    void SetBounds();
    void InstallHandler();
    void ChangeBehaviour();
    void ChangeDictionary();

    void ClickAt(Control &c, int32_t x, int32_t y, bool contextual);
    EventHandler HandlerFor(int event);
    void ReleaseControlAt(size_t at);
    void ReleaseEverything(uint8_t order);

    FuzzInput &in_;
    Host &host_;
    HostSlot &slot_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::deque<Held> held_;
    std::vector<SeenEvent> events_;  // this operation's
    int operation_ = 0;
    // Pictures copied onto controls since the input began: two a drawing.
    int Drawings() const { return static_cast<int>(host_.PicturesDrawn() - picturesAtStart_); }
    const uint64_t picturesAtStart_ = host_.PicturesDrawn();
    int depth_ = 0;          // handlers running
    int actionsLeft_ = 0;    // this operation's
    int actions_ = 0;        // handler actions run so far
    int clickActions_ = -1;  // actions_ when the click being delivered began
    const Control *clicked_ = nullptr;
    int32_t clickYear_ = 0;  // the clicked control's shown year at the click
    std::deque<std::string> trail_;
};

// ---- Choices ---------------------------------------------------------------------------

// VOK_FUZZ_YEARS=B keeps every date field and Integer property value an input
// gives within -B to B, so that a search can go on past a known fault at the
// ends of the 32-bit years. Unset, values are not bounded.
int32_t Bounded(int32_t v) {
    static const int64_t bound = [] {
        const char *text = std::getenv("VOK_FUZZ_YEARS");
        return text != nullptr && *text != '\0' ? std::llabs(std::atoll(text)) : int64_t{1} << 32;
    }();
    return static_cast<int32_t>(std::clamp<int64_t>(v, -bound, bound));
}

int32_t Session::Integer() { return Bounded(AnyInteger()); }

int32_t Session::AnyInteger() {
    static const int32_t kEdges[] = {
        0,     1,     -1, 2,  3,   6,    7,       8,       11,          12,         13,   28,
        29,    30,    31, 32, 100, 1582, 1900,    2000,    2004,        2026,       9999, 10000,
        65535, 65536, -2, -7, -12, -31,  INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX - 1};
    switch (in_.Byte() % 4) {
        case 0:
        case 1:
            return in_.Pick(kEdges);
        case 2:
            return static_cast<int32_t>(in_.Range(-3, 40));
        default:
            return in_.I32();
    }
}

// A control coordinate. Kept off the ends of the 32-bit range by the widest
// 16-bit bounds, so the window coordinate the host hands on (the control's
// plus its left or top) is a 32-bit number too.
int32_t Session::Coordinate() {
    static const int32_t kEdges[] = {
        0,   1,   2,   5,   6,   7,   8,   9,   10,  11,  12, 13,     16,    17,      18,
        31,  32,  33,  49,  50,  66,  67,  90,  91,  92,  95, 99,     100,   101,     102,
        123, 124, 125, 126, 132, 133, 134, 135, 142, 143, -1, -32768, 32767, INT_MIN, INT_MAX};
    int64_t v;
    switch (in_.Byte() % 3) {
        case 0:
            v = in_.Range(-10, 150);
            break;
        case 1:
            v = in_.Pick(kEdges);
            break;
        default:
            v = in_.I32();
            break;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(v, int64_t{INT_MIN} + 32768, INT_MAX - 32767));
}

// Aimed at a day cell, a header zone, near the control, or anywhere.
void Session::ChooseClick(const Control &c, int32_t &x, int32_t &y) {
    const uint8_t *block = host_.InstanceData(c.handle);
    const int32_t ox = Word(block, at::kOriginX), oy = Word(block, at::kOriginY);
    static const int32_t kHeader[][2] = {{5, 7},  {128, 7}, {80, 7}, {86, 10},
                                         {95, 5}, {95, 12}, {60, 7}, {70, 15}};
    switch (in_.Byte() % 4) {
        case 0: {  // a day cell, anywhere in its band
            const int32_t column = in_.Byte() % 7, row = in_.Byte() % 6;
            x = ox + 6 + 17 * column + static_cast<int32_t>(in_.Range(0, 16));
            y = oy + 32 + 18 * row + static_cast<int32_t>(in_.Range(0, 17));
            break;
        }
        case 1: {
            const auto &zone = in_.Pick(kHeader);
            x = ox + zone[0] + static_cast<int32_t>(in_.Range(-3, 3));
            y = oy + zone[1] + static_cast<int32_t>(in_.Range(-3, 3));
            break;
        }
        default:
            x = Coordinate();
            y = Coordinate();
            break;
    }
}

void Session::ChooseDateFields(int32_t &year, int32_t &month, int32_t &day) {
    static const int32_t kYears[] = {
        0,    1,     -1,     1582,    1600,     1900,    2000,    2004,        2005,       2026,
        9999, 10000, -10000, 1000000, -1000000, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};
    switch (in_.Byte() % 4) {
        case 0:
            year = static_cast<int32_t>(in_.Range(1990, 2030));
            month = static_cast<int32_t>(in_.Range(1, 12));
            day = static_cast<int32_t>(in_.Range(1, 31));
            break;
        case 1:
            year = in_.Pick(kYears);
            month = static_cast<int32_t>(in_.Range(-1, 14));
            day = static_cast<int32_t>(in_.Range(-1, 32));
            break;
        case 2: {  // near the month a control shows
            const uint8_t b = in_.Byte();
            year = 2026;
            month = 12;
            if (!controls_.empty()) {
                const uint8_t *block = host_.InstanceData(controls_[b % controls_.size()]->handle);
                year = Word(block, at::kShownYear);
                month = Word(block, at::kShownMonth);
            }
            month += static_cast<int32_t>(in_.Range(-1, 1));
            day = static_cast<int32_t>(in_.Range(0, 32));
            break;
        }
        default:
            year = in_.I32();
            month = in_.I32();
            day = in_.I32();
            break;
    }
    year = Bounded(year);
    month = Bounded(month);
    day = Bounded(day);
}

Behaviour Session::ChooseBehaviour() {
    static const int32_t kAnswers[] = {0, 1, 1, 0, -1, 2, 256, INT_MIN};
    Behaviour b;
    b.mode = in_.Byte() % 4;
    b.answer = in_.Pick(kAnswers);
    b.modulus = static_cast<uint8_t>(in_.Range(2, 9));
    b.rest = in_.Byte() % b.modulus;
    b.action = in_.Byte();
    b.value = Integer();
    ChooseDateFields(b.year, b.month, b.day);
    return b;
}

std::string Session::ChooseText() {
    static const char *const kTexts[] = {"",        "X",           "Mo", "\xC3\x84", "\xE2\x82\xAC",
                                         "Tuesday", "abcdefghijk", "1"};
    const uint8_t b = in_.Byte() % 10;
    if (b == 8) {
        std::vector<uint8_t> bytes = in_.Bytes(in_.Byte() % 13, false);
        return std::string(bytes.begin(), bytes.end());
    }
    if (b == 9) return std::string(64, 'W');
    return kTexts[b];
}

Control *Session::ChooseControl() {
    const uint8_t b = in_.Byte();
    return controls_.empty() ? nullptr : controls_[b % controls_.size()].get();
}

// An object of `kind` the input holds a reference to, or null: of those in
// the order held, the one at the byte modulo their number.
Held *Session::ChooseHeld(HeldKind kind) {
    const uint8_t b = in_.Byte();
    const auto candidate = [kind](const Held &h) { return h.kind == kind && h.references > 0; };
    size_t count = 0;
    for (const Held &h : held_) count += candidate(h) ? 1 : 0;
    if (count == 0) return nullptr;
    size_t skip = b % count;
    for (Held &h : held_)
        if (candidate(h) && skip-- == 0) return &h;
    return nullptr;
}

// The input's new reference to `handle`, counted (null for nil or when the
// input holds as many as it may: the reference is given back then).
Held *Session::Keep(VokObject handle, HeldKind kind) {
    if (handle == nullptr) return nullptr;
    for (Held &h : held_)
        if (h.handle == handle) {
            h.references += 1;
            return &h;
        }
    size_t ofKind = 0;
    for (const Held &h : held_) ofKind += h.kind == kind ? 1 : 0;
    if (ofKind >= kMaxHeld) {
        host_.Release(handle);
        return nullptr;
    }
    Held h;
    h.handle = handle;
    h.kind = kind;
    h.references = 1;
    held_.push_back(h);
    return &held_.back();
}

// nil, a Date the input holds, or a new one it then holds.
VokDate Session::ChooseDateValue() {
    const uint8_t b = in_.Byte();
    if (b % 6 == 0) return nullptr;
    if (b % 6 == 1)
        if (Held *h = ChooseHeld(HeldKind::Date)) return h->handle;
    int32_t year, month, day;
    ChooseDateFields(year, month, day);
    VokDate date = host_.NewDate(year, month, day);
    return Keep(date, HeldKind::Date) ? date : nullptr;
}

// nil, a dictionary the input holds (perhaps one sharing a control's table),
// or a new one, with or without a table.
VokObject Session::ChooseDictionaryValue(bool &table) {
    const uint8_t b = in_.Byte();
    table = false;
    if (b % 5 == 0) return nullptr;
    if (b % 5 <= 2)
        if (Held *h = ChooseHeld(HeldKind::Dictionary)) {
            table = h->table;
            return h->handle;
        }
    table = b % 5 != 4;
    VokObject d =
        table ? host_.Construct("DateDictionary", {}) : host_.NewInstance("DateDictionary");
    Held *h = Keep(d, HeldKind::Dictionary);
    if (h == nullptr) return nullptr;
    h->table = table;
    return d;
}

// nil, a String the input holds, or a new one.
VokString Session::ChooseStringValue() {
    const uint8_t b = in_.Byte();
    if (b % 5 == 0) return nullptr;
    if (b % 5 == 1)
        if (Held *h = ChooseHeld(HeldKind::String)) return h->handle;
    VokString s = host_.NewString(ChooseText());
    return Keep(s, HeldKind::String) ? s : nullptr;
}

// ---- Changes the model follows ----------------------------------------------------------

// The model changes before the setter runs: the handlers the setter raises
// may change the control again.
void Session::SetLimit(Control &c, int which, VokDate date) {
    c.limits[static_cast<size_t>(which)] = date;
    host_.SetProperty(c.handle, which == 0 ? "MinDate" : "MaxDate", Value::Object(date));
}

// The program's assignment DayName(number) = text (MonthName with `months`).
void Session::SetName(Control &c, bool months, int32_t number, VokString text) {
    vok::host::InvokeEntry(slot_.nameSetters[months ? 1 : 0],
                           {Value::Object(c.handle), Value::Int(number), Value::Object(text)},
                           ValueKind::Nothing);
    if (number < 1 || number > (months ? 12 : 7)) return;
    NameSlot &slot = c.names[static_cast<size_t>((months ? 7 : 0) + number - 1)];
    slot.handle = text;
    slot.text = text != nullptr ? host_.StringBytes(text) : std::string();
}

void Session::SetBoolean(Control &c, const std::string &name, bool value) {
    const bool localised = host_.InstanceData(c.handle)[at::kAutoLocalize] != 0;
    if (name == "AutoLocalize" && value != localised) {
        for (size_t i = 0; i < c.names.size(); ++i) {
            c.names[i].handle.reset();
            if (value)
                c.names[i].text.reset();
            else
                c.names[i].text = kEnglishNames[i];
        }
    }
    host_.SetProperty(c.handle, name, Value::Bool(value));
}

void Session::SetEnabled(Control &c, bool enabled) {
    host_.SetControlEnabled(c.handle, enabled);
    c.enabled = enabled;
}

// Opening, and every paint in the design environment, replace a limit whose
// initial day and month are set by a new Date of the control's own.
void Session::InitialLimitsReplaced(Control &c) {
    const uint8_t *block = host_.InstanceData(c.handle);
    if (Word(block, at::kInitMinDay) > 0 && Word(block, at::kInitMinMonth) > 0) c.limits[0].reset();
    if (Word(block, at::kInitMaxDay) > 0 && Word(block, at::kInitMaxMonth) > 0) c.limits[1].reset();
}

// What a handler does to its control while it runs: what a program's
// handler could do. Dates made here are given back at once; the control
// keeps its own references.
void Session::RunAction(Control &c, const Behaviour &b) {
    const int32_t v = b.value;
    switch (b.action % 11) {
        case 0:
        case 1: {
            VokDate date = (v & 3) == 0 ? nullptr : host_.NewDate(b.year, b.month, b.day);
            Note([&] {
                return "  handler sets " + std::string(b.action % 11 ? "MaxDate" : "MinDate");
            });
            SetLimit(c, b.action % 11, date);
            if (date != nullptr) host_.Release(date);
            break;
        }
        case 2: {
            VokDate date = host_.NewDate(b.year, b.month, b.day);
            Note([&] { return "  handler sets SelectedDate"; });
            host_.SetProperty(c.handle, "SelectedDate", Value::Object(date));
            host_.Release(date);
            break;
        }
        case 3:
            Note([&] { return "  handler sets FirstDayOfWeek " + std::to_string(v); });
            host_.SetProperty(c.handle, "FirstDayOfWeek", Value::Int(v));
            break;
        case 4:
            Note([&] { return "  handler sets DrawOutOfBounds"; });
            SetBoolean(c, "DrawOutOfBounds", v & 1);
            break;
        case 5: {
            const size_t w = static_cast<size_t>(static_cast<uint32_t>(v) % 7);
            Note([&] { return std::string("  handler sets ") + kEnabledProperties[w]; });
            SetBoolean(c, kEnabledProperties[w], (v >> 3) & 1);
            break;
        }
        case 6:
            Note([&] { return "  handler enables or disables its control"; });
            SetEnabled(c, v & 1);
            break;
        case 7:
            Note([&] { return "  handler sets DrawFrame"; });
            SetBoolean(c, "DrawFrame", v & 1);
            break;
        case 8:
            Note([&] { return "  handler sets HideYearArrows"; });
            SetBoolean(c, "HideYearArrows", v & 1);
            break;
        case 9: {
            VokString text = host_.NewString("h");
            Note([&] { return "  handler assigns DayName(" + std::to_string(v % 9) + ")"; });
            SetName(c, false, v % 9, text);
            host_.Release(text);
            break;
        }
        default: {  // a Date the input holds becomes the limit
            Held *shared = nullptr;
            for (Held &h : held_)
                if (h.kind == HeldKind::Date && h.references > 0) shared = &h;
            Note([&] { return "  handler sets MinDate to a Date the input holds"; });
            if (shared != nullptr) SetLimit(c, 0, shared->handle);
            break;
        }
    }
}

// ---- Events --------------------------------------------------------------------------------

// The program's handler of `event`; every one goes through the input being run.
EventHandler Session::HandlerFor(int event) {
    return [event](VokObject control, const std::vector<int32_t> &arguments) -> int32_t {
        if (g_session == nullptr)
            Fail(std::string("the handler of ") + kEventNames[event] + " ran outside an input");
        return g_session->OnEvent(event, control, arguments);
    };
}

int32_t Session::OnEvent(int event, VokObject handle, const std::vector<int32_t> &arguments) {
    Control *c = nullptr;
    for (auto &candidate : controls_)
        if (candidate->handle == handle) c = candidate.get();
    if (c == nullptr)
        Failed(std::string(kEventNames[event]) + " raised for no control of the input");
    if (!c->known[event])
        Failed(Name(*c) + " raised " + kEventNames[event] +
               ", whose handler it cannot have looked up");
    CheckEventArguments(*c, event, arguments);
    const Behaviour &b = c->behaviour[static_cast<size_t>(event)];
    int32_t answer = b.answer;
    if (b.mode == Behaviour::kPattern && event == kQueryDayEnabled)
        answer = arguments[0] % b.modulus == b.rest ? 0 : 1;
    SeenEvent &seen = events_.emplace_back();
    seen.control = c;
    seen.event = event;
    std::copy(arguments.begin(), arguments.end(), seen.arguments.begin());
    seen.answer = answer;
    if (depth_ == 0 && actionsLeft_ > 0 &&
        (b.mode == Behaviour::kCancel || b.mode == Behaviour::kAct)) {
        --actionsLeft_;
        ++depth_;
        if (b.mode == Behaviour::kCancel) {
            Note([&] { return std::string("  handler of ") + kEventNames[event] + " cancels"; });
            host_.SetProperty(c->handle, "CancelEventAction", Value::Bool(true));
        } else {
            ++actions_;
            RunAction(*c, b);
        }
        --depth_;
    }
    return answer;
}

// The event's text ("DayClicked(1, 2, 2026, 5) of control #3") is built
// only to be printed: when tracing, or with a finding. An event has at most
// the four arguments SeenEvent keeps, and each of its arguments read here.
void Session::CheckEventArguments(const Control &c, int event, const std::vector<int32_t> &a) {
    const auto text = [&] {
        std::string t = std::string(kEventNames[event]) + "(";
        for (size_t i = 0; i < a.size(); ++i) t += (i ? ", " : "") + std::to_string(a[i]);
        return t + ") of " + Name(c);
    };
    if (Tracing()) std::fprintf(stderr, "  event %s\n", text().c_str());
    static const size_t kArity[kEventCount] = {0, 0, 0, 4, 4, 2, 3};
    if (a.size() != kArity[event])
        Failed(text() + ": " + std::to_string(a.size()) + " arguments, declared " +
               std::to_string(kArity[event]));
    if (event == kMouseDown && clicked_ != &c) Failed(text() + ": MouseDown outside a click on it");
    if (event == kDayClicked || event == kDayDoubleClicked) {
        const int32_t day = a[0], month = a[1], year = a[2], weekday = a[3];
        if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || weekday < 0 ||
            weekday > 6)
            Failed(text() + ": no such day or weekday");
        // While no handler has changed the control since the click began,
        // the weekday is the date's. A shown year at the end of the 32-bit
        // range has a neighbouring month the control cannot name.
        if (clicked_ == &c && clickActions_ == actions_ && clickYear_ != INT_MAX &&
            clickYear_ != INT_MIN && WeekdayIndex(year, month, day) != weekday)
            Failed(text() + ": the date falls on weekday " +
                   std::to_string(WeekdayIndex(year, month, day)));
    }
    if (event == kQueryDayEnabled) {
        const int32_t day = a[0], month = a[1], year = a[2];
        if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
            Failed(text() + ": no such day");
    }
}

// ---- Checks ----------------------------------------------------------------------------------

std::string Session::Name(const Control &c) const { return "control #" + std::to_string(c.id); }

void Session::NoteLine(const std::string &what) {
    std::string line = "op " + std::to_string(operation_) + ": " + what;
    if (Tracing()) std::fprintf(stderr, "%s\n", line.c_str());
    trail_.push_back(std::move(line));
    if (trail_.size() > 16) trail_.pop_front();
}

void Session::Failed(const std::string &what) {
    std::string all = what + "\n  on " + KindText(slot_.kind) + ", today " +
                      std::to_string(host_.config().today.year) + "-" +
                      std::to_string(host_.config().today.month) + "-" +
                      std::to_string(host_.config().today.day) + "\n  after:";
    for (const auto &line : trail_) all += "\n    " + line;
    if (!Noting()) all += "\n    (replay the input for the operations that led here)";
    Fail(all);
}

void Session::FailedF(const char *format, ...) {
    va_list arguments, again;
    va_start(arguments, format);
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    va_end(arguments);
    Failed(text);
}

bool Session::IsDate(VokObject object) const { return host_.KindOf(object) == "Date"; }

Session::Fixed Session::FixedBytes(const Control &c) const {
    const uint8_t *block = host_.InstanceData(c.handle);
    Fixed bytes;
    std::memcpy(bytes.data(), block, bytes.size());
    return bytes;
}

// The checks made after every step report through FailedF and IsDate, out
// of line: a routine building strings of its own sets up a guarded frame of
// the address sanitizer on every call, found or not.
void Session::CheckControl(Control &c) {
    const long long id = c.id;
    if (!host_.IsAlive(c.handle)) FailedF("control #%lld died while the input held it", id);
    const uint8_t *block = host_.InstanceData(c.handle);
    const int32_t cell = Word(block, at::kSelectedCell);
    const int32_t month = Word(block, at::kShownMonth);
    const int32_t year = Word(block, at::kShownYear);
    const int32_t firstDay = Word(block, at::kFirstDayOfWeek);
    if (cell < 0 || cell > 42) FailedF("control #%lld: selected cell %d", id, cell);
    if (month < 1 || month > 12) FailedF("control #%lld: shown month %d", id, month);
    if (firstDay < 0 || firstDay > 6)
        FailedF("control #%lld: first day of the week %d", id, firstDay);
    const int32_t origin = block[at::kDrawFrame] ? 1 : 0;
    if (Word(block, at::kOriginX) != origin || Word(block, at::kOriginY) != origin)
        FailedF("control #%lld: origin (%d, %d) with DrawFrame %d", id, Word(block, at::kOriginX),
                Word(block, at::kOriginY), block[at::kDrawFrame]);
    if (!c.gridMade || c.gridYear != year || c.gridMonth != month || c.gridFirstDay != firstDay) {
        c.grid = MonthGrid(year, month, firstDay);
        c.gridMade = true;
        c.gridYear = year;
        c.gridMonth = month;
        c.gridFirstDay = firstDay;
    }
    const std::array<int32_t, 42> &want = c.grid;
    // The 42 cells compared as one block (the words as Word reads them); a
    // difference is then looked for cell by cell, to name the first one.
    if (std::memcmp(block + at::kDayCells, want.data(), sizeof want) != 0)
        for (int k = 0; k < 42; ++k)
            if (Word(block, at::kDayCells + 4 * k) != want[static_cast<size_t>(k)])
                FailedF("control #%lld: cell %d of %d/%d (first weekday %d) holds %d, expected %d",
                        id, k + 1, month, year, firstDay, Word(block, at::kDayCells + 4 * k),
                        want[static_cast<size_t>(k)]);
    for (const auto &limit : c.limits)
        if (limit && *limit != nullptr && !IsDate(*limit))
            FailedF("control #%lld holds a limit that is no Date", id);
    for (const auto &limit : c.limits)
        if (limit && *limit != nullptr && !host_.IsAlive(*limit))
            FailedF("control #%lld holds a dead Date as its limit", id);
}

// Each object the input has had: its references, plus one for each control
// that holds it as a limit or a name; dictionaries only the input's.
void Session::CheckReferences() {
    // What the controls hold as limits and names (nil too, as known), sorted
    // once for the step: each object's share is the length of its run.
    std::vector<VokObject> &holdings = slot_.holdings;
    holdings.clear();
    for (const auto &c : controls_) {
        for (const auto &limit : c->limits)
            if (limit) holdings.push_back(*limit);
        for (const auto &name : c->names)
            if (name.handle) holdings.push_back(*name.handle);
    }
    std::sort(holdings.begin(), holdings.end(), std::less<VokObject>());
    for (const Held &h : held_) {
        const auto run =
            std::equal_range(holdings.begin(), holdings.end(), h.handle, std::less<VokObject>());
        const int want = h.references + static_cast<int>(run.second - run.first);
        const int got = host_.RefCount(h.handle);
        if (got != want)
            FailedF("%s #%lld has %d references, expected %d",
                    h.kind == HeldKind::Date     ? "Date"
                    : h.kind == HeldKind::String ? "String"
                                                 : "DateDictionary",
                    static_cast<long long>(host_.IdOf(h.handle)), got, want);
    }
}

void Session::CheckStep() {
    if (!host_.violations().empty()) FailedF("host: %s", host_.violations().front().c_str());
    for (const auto &c : controls_) CheckControl(*c);
    CheckReferences();
    events_.clear();
    host_.ClearRaisedEvents();
}

// ---- Control operations -------------------------------------------------------------------

void Session::MakeControl() {
    const uint8_t mask = in_.Byte();
    std::array<Behaviour, kEventCount> behaviour;
    for (int e = 0; e < kEventCount; ++e)
        if (mask & (1u << e)) behaviour[static_cast<size_t>(e)] = ChooseBehaviour();
    if (controls_.size() >= kMaxControls) return;
    auto c = std::make_unique<Control>();
    c->behaviour = behaviour;
    for (int e = 0; e < kEventCount; ++e) c->installed[static_cast<size_t>(e)] = (mask >> e) & 1;
    // Below 5.5 the control looks its handlers up while it is made: they are
    // in place for the class before.
    const bool lookUpAtCreation = host_.config().version < 5.5;
    if (lookUpAtCreation)
        for (int e = 0; e < kEventCount; ++e)
            host_.SetClassEventHandler(
                "CalendarControl", kEventNames[e],
                c->installed[static_cast<size_t>(e)] ? HandlerFor(e) : EventHandler{});
    c->handle = host_.NewInstance("CalendarControl");
    if (c->handle == nullptr) Failed("the host made no CalendarControl");
    c->id = host_.IdOf(c->handle);
    if (lookUpAtCreation) {
        c->known = c->installed;
    } else {
        for (int e = 0; e < kEventCount; ++e)
            if (c->installed[static_cast<size_t>(e)])
                host_.SetEventHandler(c->handle, kEventNames[e], HandlerFor(e));
    }
    for (size_t i = 0; i < c->names.size(); ++i) c->names[i].text = kEnglishNames[i];
    Note([&] { return "new " + Name(*c) + ", handler mask " + std::to_string(mask & 0x7F); });
    controls_.push_back(std::move(c));
}

void Session::OpenControl() {
    Control *c = ChooseControl();
    if (c == nullptr || c->open) return;
    Note([&] { return "open " + Name(*c); });
    InitialLimitsReplaced(*c);
    host_.OpenControl(c->handle);
    c->open = true;
    if (host_.config().version >= 5.5) c->known = c->installed;
    c->tables = {true, true};
}

void Session::CloseControl() {
    Control *c = ChooseControl();
    if (c == nullptr || !c->open) return;
    Note([&] { return "close " + Name(*c); });
    host_.CloseControl(c->handle);
    c->open = false;
    c->tables = {false, false};
}

void Session::ReleaseControlAt(size_t at) {
    std::unique_ptr<Control> c = std::move(controls_[at]);
    controls_.erase(controls_.begin() + static_cast<long>(at));
    Note([&] { return "release " + Name(*c); });
    host_.Release(c->handle);  // closes it when open, then finalises it
    if (host_.IsAlive(c->handle)) Failed(Name(*c) + " outlived its last reference");
}

void Session::ReleaseControl() {
    const uint8_t b = in_.Byte();
    if (!controls_.empty()) ReleaseControlAt(b % controls_.size());
}

// Any registered property, with a value of its declared type.
void Session::SetAnyProperty() {
    Control *c = ChooseControl();
    const auto &properties = slot_.control->properties;
    const RegisteredProperty &p = properties[in_.Byte() % properties.size()];
    if (c == nullptr) return;
    switch (vok::host::KindOfType(p.type)) {
        case ValueKind::Integer: {
            const int32_t v = Integer();
            Note([&] { return p.name + " = " + std::to_string(v) + " on " + Name(*c); });
            host_.SetProperty(c->handle, p.name, Value::Int(v));
            return;
        }
        case ValueKind::Boolean: {
            const bool v = in_.Bool();
            Note([&] { return p.name + " = " + (v ? "true" : "false") + " on " + Name(*c); });
            SetBoolean(*c, p.name, v);
            return;
        }
        case ValueKind::Color: {
            const uint32_t v = in_.Bool() ? in_.U32() : in_.U32() & 0xFFFFFFu;
            Note([&] { return p.name + " = colour " + std::to_string(v) + " on " + Name(*c); });
            host_.SetProperty(c->handle, p.name, Value::Colour(v));
            return;
        }
        default:
            break;
    }
    if (p.type == "Date") {
        VokDate date = ChooseDateValue();
        const std::string text = date ? "Date " + std::to_string(host_.DateValue(date).year) + "-" +
                                            std::to_string(host_.DateValue(date).month) + "-" +
                                            std::to_string(host_.DateValue(date).day)
                                      : "nil";
        Note([&] { return p.name + " = " + text + " on " + Name(*c); });
        if (p.name == "MinDate" || p.name == "MaxDate")
            SetLimit(*c, p.name == "MinDate" ? 0 : 1, date);
        else
            host_.SetProperty(c->handle, p.name, Value::Object(date));
    } else if (p.type == "DateDictionary") {
        bool table = false;
        VokObject d = ChooseDictionaryValue(table);
        Note([&] {
            return p.name + " = " + (d ? (table ? "a dictionary" : "a bare dictionary") : "nil") +
                   " on " + Name(*c);
        });
        host_.SetProperty(c->handle, p.name, Value::Object(d));
        // nil, or a dictionary without a table, leaves the control's days.
        if (d != nullptr && table) c->tables[p.name == "SpecialDays" ? 0 : 1] = true;
    }
}

// Any registered property; the plug-in's own getters give the caller a
// reference, checked against what the control holds.
void Session::GetAnyProperty() {
    Control *c = ChooseControl();
    const auto &properties = slot_.control->properties;
    const RegisteredProperty &p = properties[in_.Byte() % properties.size()];
    if (c == nullptr) return;
    Note([&] { return "read " + p.name + " of " + Name(*c); });
    const Value got = host_.GetProperty(c->handle, p.name);
    if (got.kind != ValueKind::Object) return;
    VokObject o = got.object;
    // The property's name in a finding, built only for one.
    const auto what = [&] { return p.name + " of " + Name(*c); };
    if (p.name == "MinDate" || p.name == "MaxDate") {
        std::optional<VokObject> &limit = c->limits[p.name == "MinDate" ? 0 : 1];
        if (limit && o != *limit) Failed(what() + " is not the Date it holds");
        if (!limit && o == nullptr) Failed(what() + " is nil after the initial settings made one");
        if (o != nullptr && (host_.KindOf(o) != "Date" || host_.RefCount(o) < 2))
            Failed(what() + " gave no Date it holds");
        limit = o;
        Keep(o, HeldKind::Date);
    } else if (p.name == "SelectedDate") {
        const uint8_t *block = host_.InstanceData(c->handle);
        const int32_t cell = Word(block, at::kSelectedCell);
        const int32_t day =
            cell >= 1 && cell <= 42 ? Word(block, at::kDayCells + 4 * (cell - 1)) : 0;
        if (day <= 0) {
            if (o != nullptr) Failed(what() + " is a Date without a selected day");
            return;
        }
        if (o == nullptr || host_.KindOf(o) != "Date" || host_.RefCount(o) != 1)
            Failed(what() + " is no new Date");
        const CalendarDate d = host_.DateValue(o);
        if (d.year != Word(block, at::kShownYear) || d.month != Word(block, at::kShownMonth) ||
            d.day != day)
            Failed(what() + " is " + std::to_string(d.year) + "-" + std::to_string(d.month) + "-" +
                   std::to_string(d.day) + ", the control shows day " + std::to_string(day) +
                   " selected");
        host_.Release(o);
    } else if (p.type == "DateDictionary") {
        const bool table = c->tables[p.name == "SpecialDays" ? 0 : 1];
        if ((o != nullptr) != table)
            Failed(what() +
                   (table ? " is nil while it holds a table" : " is a dictionary without a table"));
        if (o == nullptr) return;
        if (host_.KindOf(o) != "DateDictionary" || host_.RefCount(o) != 1)
            Failed(what() + " is no new DateDictionary");
        if (Held *h = Keep(o, HeldKind::Dictionary)) h->table = true;
    } else if (o != nullptr) {
        host_.Release(o);
    }
}

void Session::ClickAt(Control &c, int32_t x, int32_t y, bool contextual) {
    Note([&] {
        return std::string(contextual ? "contextual click" : "click") + " at (" +
               std::to_string(x) + ", " + std::to_string(y) + ") on " + Name(c) +
               (c.enabled ? "" : " (disabled)");
    });
    const Fixed before = FixedBytes(c);
    const size_t first = events_.size();
    clicked_ = &c;
    clickActions_ = actions_;
    clickYear_ = Word(before.data(), at::kShownYear);
    const bool enabled = c.enabled;
    const bool result = host_.ClickControl(c.handle, x, y, contextual);
    clicked_ = nullptr;
    clickActions_ = -1;
    if (!enabled) {
        if (result || events_.size() != first || FixedBytes(c) != before)
            Failed("a click on disabled " + Name(c) + " did something");
        return;
    }
    const bool mouseDown = events_.size() > first && events_[first].event == kMouseDown &&
                           events_[first].control == &c;
    if (c.known[kMouseDown] != mouseDown)
        Failed("a click on " + Name(c) +
               (mouseDown ? " raised MouseDown first without a handler"
                          : " did not raise MouseDown first"));
    if (mouseDown) {
        const SeenEvent &e = events_[first];
        if (e.arguments[0] != x || e.arguments[1] != y)
            Failed("MouseDown(" + std::to_string(e.arguments[0]) + ", " +
                   std::to_string(e.arguments[1]) + ") for a click at (" + std::to_string(x) +
                   ", " + std::to_string(y) + ")");
        if ((e.answer == 0 || e.answer == 1) && result != (e.answer == 1))
            Failed("MouseDown answered " + std::to_string(e.answer) + ", the click gave " +
                   (result ? "true" : "false"));
    } else if (result) {
        Failed("a click on " + Name(c) + " without a MouseDown handler gave true");
    }
}

void Session::ClickWith(bool contextual) {
    Control *c = ChooseControl();
    if (c == nullptr) return;
    int32_t x, y;
    ChooseClick(*c, x, y);
    ClickAt(*c, x, y, contextual);
}

// Two clicks at one place, the second within or just beyond the double-click
// time after the first.
void Session::DoubleClick() {
    Control *c = ChooseControl();
    if (c == nullptr) return;
    int32_t x, y;
    ChooseClick(*c, x, y);
    const uint32_t dct = slot_.doubleClickTime;
    const uint32_t waits[] = {0, 1, dct / 2, dct > 0 ? dct - 1 : 0, dct, dct + 1};
    const uint32_t wait = in_.Pick(waits);
    ClickAt(*c, x, y, false);
    CheckStep();
    host_.AdvanceTicks(wait);
    ClickAt(*c, x, y, in_.Byte() % 8 == 0);
}

void Session::Move() {
    Control *c = ChooseControl();
    if (c == nullptr) return;
    int32_t x, y;
    ChooseClick(*c, x, y);
    Note([&] {
        return "move to (" + std::to_string(x) + ", " + std::to_string(y) + ") over " + Name(*c);
    });
    const Fixed before = FixedBytes(*c);
    const size_t first = events_.size();
    const int actions = actions_;
    const bool enabled = c->enabled;  // a handler the move raises may change it
    host_.MouseMoveControl(c->handle, x, y);
    if (!enabled) {
        if (events_.size() != first || FixedBytes(*c) != before)
            Failed("a move over disabled " + Name(*c) + " did something");
        return;
    }
    if (actions_ != actions) return;
    for (size_t i = first; i < events_.size(); ++i)
        if (events_[i].event != kQueryDayEnabled)
            Failed(std::string("a move raised ") + kEventNames[events_[i].event]);
    const uint8_t *block = host_.InstanceData(c->handle);
    const int64_t oy = Word(before.data(), at::kOriginY);
    const bool inBand = oy + 1 < y && y < oy + 17;
    if ((!inBand || before[at::kHideYearArrows]) && block[at::kYearHover] != 0)
        Failed("the year arrows show after a move to (" + std::to_string(x) + ", " +
               std::to_string(y) + ")");
}

void Session::Exit() {
    Control *c = ChooseControl();
    if (c == nullptr) return;
    Note([&] { return "pointer leaves " + Name(*c); });
    const size_t first = events_.size();
    host_.MouseExitControl(c->handle);
    int exits = 0;
    for (size_t i = first; i < events_.size(); ++i)
        exits += events_[i].event == kMouseExit && events_[i].control == c ? 1 : 0;
    if (exits != (c->known[kMouseExit] ? 1 : 0))
        Failed("the pointer left " + Name(*c) + ": " + std::to_string(exits) + " MouseExit events");
    if (host_.InstanceData(c->handle)[at::kYearHover] != 0)
        Failed("the year arrows show after the pointer left " + Name(*c));
}

// A paint asks QueryDayEnabled once for each day of the month it shows
// (while no handler changes the control meanwhile).
void Session::PaintWith(bool offscreen) {
    Control *c = ChooseControl();
    if (c == nullptr) return;
    Note([&] { return std::string(offscreen ? "paint off screen " : "paint ") + Name(*c); });
    const uint8_t painted = host_.InstanceData(c->handle)[at::kPainted];
    if (!host_.config().inRuntime) InitialLimitsReplaced(*c);
    const size_t first = events_.size();
    const int actions = actions_;
    if (offscreen)
        host_.PaintControlOffscreen(c->handle);
    else
        host_.PaintControl(c->handle);
    const uint8_t *block = host_.InstanceData(c->handle);
    if (block[at::kPainted] != (offscreen ? painted : 1))
        Failed(Name(*c) + ": painted flag " + std::to_string(block[at::kPainted]) +
               " after the paint");
    if (actions_ != actions || !c->known[kQueryDayEnabled]) return;
    const int32_t month = Word(block, at::kShownMonth), year = Word(block, at::kShownYear);
    std::array<int, 32> asked{};
    for (size_t i = first; i < events_.size(); ++i) {
        const SeenEvent &e = events_[i];
        if (e.event != kQueryDayEnabled || e.control != c)
            Failed(std::string("a paint raised ") + kEventNames[e.event]);
        if (e.arguments[1] != month || e.arguments[2] != year)
            Failed("a paint of " + std::to_string(month) + "/" + std::to_string(year) +
                   " asked about a day of " + std::to_string(e.arguments[1]) + "/" +
                   std::to_string(e.arguments[2]));
        asked[static_cast<size_t>(e.arguments[0])] += 1;
    }
    for (int32_t d = 1; d <= 31; ++d)
        if (asked[static_cast<size_t>(d)] != (d <= DaysInMonth(year, month) ? 1 : 0))
            Failed("a paint asked QueryDayEnabled " +
                   std::to_string(asked[static_cast<size_t>(d)]) + " times about day " +
                   std::to_string(d));
}

void Session::Enable() {
    Control *c = ChooseControl();
    const bool enabled = in_.Byte() % 3 != 0;
    if (c == nullptr) return;
    Note([&] { return std::string(enabled ? "enable " : "disable ") + Name(*c); });
    SetEnabled(*c, enabled);
}

void Session::AdvanceTicks() {
    const uint32_t dct = slot_.doubleClickTime;
    const uint32_t steps[] = {0, 1, dct, dct + 1, 0x7FFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu - dct};
    const uint8_t b = in_.Byte();
    const uint32_t step = b % 2 ? in_.Pick(steps) : in_.U32();
    Note([&] { return "ticks advance by " + std::to_string(step); });
    host_.AdvanceTicks(step);
}

// As `vok calendar --special` (or --marked) adds a day: through a new
// dictionary on the control's table, an entry holding the day as text
// (year 0: that day in every year); everything made is given back.
void Session::AddDay() {
    Control *c = ChooseControl();
    const int which = in_.Byte() & 1;
    int32_t year, month, day;
    ChooseDateFields(year, month, day);
    if (in_.Byte() % 3 == 0) year = 0;
    const bool byDate = in_.Byte() % 4 == 0;
    if (c == nullptr) return;
    Note([&] {
        return std::string("add ") + std::to_string(year) + "-" + std::to_string(month) + "-" +
               std::to_string(day) + " to " + kDaysProperties[which] + " of " + Name(*c);
    });
    const Value got = host_.GetProperty(c->handle, kDaysProperties[which]);
    if ((got.object != nullptr) != c->tables[static_cast<size_t>(which)])
        Failed(
            std::string(kDaysProperties[which]) + " of " + Name(*c) +
            (got.object ? " is a dictionary without a table" : " is nil while it holds a table"));
    if (got.object == nullptr) return;
    VokString text = host_.NewString(std::to_string(year) + "-" + std::to_string(month) + "-" +
                                     std::to_string(day));
    VokObject variant = host_.NewVariant(Value::Object(text));
    if (byDate) {
        VokDate date = host_.NewDate(year, month, day);
        host_.CallInstanceMethod(got.object, "Add", {Value::Object(variant), Value::Object(date)});
        host_.Release(date);
    } else {
        host_.CallInstanceMethod(
            got.object, "Add",
            {Value::Object(variant), Value::Int(day), Value::Int(month), Value::Int(year)});
    }
    host_.Release(variant);
    host_.Release(text);
    host_.Release(got.object);
}

void Session::AssignName() {
    Control *c = ChooseControl();
    const bool months = in_.Bool();
    const int32_t number = in_.Byte() % 4 ? static_cast<int32_t>(in_.Range(-1, 14)) : Integer();
    VokString text = ChooseStringValue();
    if (c == nullptr) return;
    Note([&] {
        return std::string(months ? "MonthName(" : "DayName(") + std::to_string(number) +
               ") = " + (text ? "String #" + std::to_string(host_.IdOf(text)) : "nil") + " on " +
               Name(*c);
    });
    SetName(*c, months, number, text);
}

// The getter: nil outside the names' range, else the String the control
// holds with a reference for the caller.
void Session::ReadName() {
    Control *c = ChooseControl();
    const bool months = in_.Bool();
    const int32_t number = in_.Byte() % 4 ? static_cast<int32_t>(in_.Range(-1, 14)) : Integer();
    if (c == nullptr) return;
    const auto what = [&] {
        return std::string(months ? "MonthName(" : "DayName(") + std::to_string(number) + ") of " +
               Name(*c);
    };
    Note([&] { return "read " + what(); });
    const Value got =
        host_.CallInstanceMethod(c->handle, months ? "MonthName" : "DayName", {Value::Int(number)});
    VokObject o = got.object;
    if (number < 1 || number > (months ? 12 : 7)) {
        if (o != nullptr) Failed(what() + " is not nil");
        return;
    }
    NameSlot &slot = c->names[static_cast<size_t>((months ? 7 : 0) + number - 1)];
    if (slot.handle && o != *slot.handle) Failed(what() + " is not the String it holds");
    if (o == nullptr) {
        if (!slot.handle) Failed(what() + " is nil");
        return;
    }
    if (host_.KindOf(o) != "String" || host_.RefCount(o) < 2)
        Failed(what() + " is no String it holds");
    if (slot.text && host_.StringBytes(o) != *slot.text)
        Failed(what() + " is \"" + host_.StringBytes(o) + "\", expected \"" + *slot.text + "\"");
    slot.handle = o;
    Keep(o, HeldKind::String);
}

void Session::MakeDate() {
    int32_t year, month, day;
    ChooseDateFields(year, month, day);
    VokDate date = host_.NewDate(year, month, day);
    Note([&] { return "new Date #" + std::to_string(host_.IdOf(date)); });
    Keep(date, HeldKind::Date);
}

// A Date the input holds changes under any control holding it as a limit.
void Session::ChangeDateField() {
    Held *h = ChooseHeld(HeldKind::Date);
    const int32_t field = in_.Byte() % 3;
    const int32_t value = Integer();
    if (h == nullptr) return;
    Note([&] {
        return "field " + std::to_string(field) + " of Date #" +
               std::to_string(host_.IdOf(h->handle)) + " = " + std::to_string(value);
    });
    slot_.setDateField(h->handle, field, value);
}

void Session::MakeDictionary() {
    const uint8_t b = in_.Byte();
    Control *c = ChooseControl();
    if (b % 3 == 2 && c != nullptr) {
        const int which = (b >> 2) & 1;
        Note([&] {
            return std::string("dictionary from ") + kDaysProperties[which] + " of " + Name(*c);
        });
        const Value got = host_.GetProperty(c->handle, kDaysProperties[which]);
        if ((got.object != nullptr) != c->tables[static_cast<size_t>(which)])
            Failed(std::string(kDaysProperties[which]) + " of " + Name(*c) +
                   " disagrees with its tables");
        if (Held *h = Keep(got.object, HeldKind::Dictionary)) h->table = true;
        return;
    }
    const bool table = b % 3 == 0;
    Note([&] { return table ? "DateDictionary()" : "bare DateDictionary"; });
    VokObject d =
        table ? host_.Construct("DateDictionary", {}) : host_.NewInstance("DateDictionary");
    if (Held *h = Keep(d, HeldKind::Dictionary)) h->table = table;
}

// Adds to, removes from or renews the table of a dictionary the input holds
// (perhaps one a control shares).
void Session::ChangeDictionary() {
    Held *h = ChooseHeld(HeldKind::Dictionary);
    const uint8_t how = in_.Byte() % 4;
    int32_t year, month, day;
    ChooseDateFields(year, month, day);
    if (in_.Byte() % 3 == 0) year = 0;
    if (h == nullptr) return;
    Note([&] {
        return "dictionary #" + std::to_string(host_.IdOf(h->handle)) + ": " +
               (how == 3 ? "DateDictionary() again"
                         : std::string(how == 2 ? "remove " : "add ") + std::to_string(year) + "-" +
                               std::to_string(month) + "-" + std::to_string(day));
    });
    if (how == 3) {
        host_.CallInstanceMethod(h->handle, "DateDictionary", {});
        h->table = true;
        return;
    }
    if (how == 2) {
        host_.CallInstanceMethod(h->handle, "Remove",
                                 {Value::Int(day), Value::Int(month), Value::Int(year)});
        return;
    }
    VokObject variant = host_.NewVariant(Value::Int(year));
    host_.CallInstanceMethod(
        h->handle, "Add",
        {Value::Object(variant), Value::Int(day), Value::Int(month), Value::Int(year)});
    host_.Release(variant);
    h->table = true;  // a bare dictionary's first Add gives it one
}

void Session::ReleaseHeld() {
    static const HeldKind kKinds[] = {HeldKind::Date, HeldKind::String, HeldKind::Dictionary};
    const HeldKind kind = in_.Pick(kKinds);
    Held *h = ChooseHeld(kind);
    if (h == nullptr) return;
    Note([&] { return "release object #" + std::to_string(host_.IdOf(h->handle)); });
    host_.Release(h->handle);
    h->references -= 1;
}

void Session::SetBounds() {
    Control *c = ChooseControl();
    const uint8_t b = in_.Byte();
    int32_t width = 135, height = 143;
    if (b % 4 == 3) {
        width = static_cast<int32_t>(in_.Range(1, 300));
        height = static_cast<int32_t>(in_.Range(1, 300));
    }
    int32_t left = 20, top = 10;
    if (b % 4 >= 1) {
        left = static_cast<int32_t>(in_.Range(-32768, 32767 - width));
        top = static_cast<int32_t>(in_.Range(-32768, 32767 - height));
    }
    if (c == nullptr) return;
    Note([&] {
        return "bounds (" + std::to_string(left) + ", " + std::to_string(top) + ") " +
               std::to_string(width) + "x" + std::to_string(height) + " for " + Name(*c);
    });
    host_.SetControlBounds(c->handle, left, top, width, height);
}

// A handler installed later: the control knows of it only from its next
// lookup. Handlers are never removed: a control calls the ones it looked up.
void Session::InstallHandler() {
    Control *c = ChooseControl();
    const int event = in_.Byte() % kEventCount;
    const Behaviour b = ChooseBehaviour();
    if (c == nullptr || c->installed[static_cast<size_t>(event)]) return;
    Note([&] { return std::string("handler of ") + kEventNames[event] + " for " + Name(*c); });
    c->behaviour[static_cast<size_t>(event)] = b;
    c->installed[static_cast<size_t>(event)] = true;
    host_.SetEventHandler(c->handle, kEventNames[event], HandlerFor(event));
}

void Session::ChangeBehaviour() {
    Control *c = ChooseControl();
    const int event = in_.Byte() % kEventCount;
    const Behaviour b = ChooseBehaviour();
    if (c == nullptr) return;
    Note([&] {
        return std::string("handler of ") + kEventNames[event] + " for " + Name(*c) + " now mode " +
               std::to_string(b.mode) + ", action " + std::to_string(b.action % 11);
    });
    c->behaviour[static_cast<size_t>(event)] = b;
}

// ---- One input ----------------------------------------------------------------------------

// The operation of each byte, modulo 32: 0 to 25 one each, in this order (the
// numbers the seeds use), the rest weighted towards clicks and properties
// (paints, which cost most, stay at two in 32).
const Session::Operation Session::kOperations[32] = {&Session::MakeControl,
                                                     &Session::OpenControl,
                                                     &Session::CloseControl,
                                                     &Session::ReleaseControl,
                                                     &Session::SetAnyProperty,
                                                     &Session::GetAnyProperty,
                                                     &Session::Click,
                                                     &Session::ContextClick,
                                                     &Session::DoubleClick,
                                                     &Session::Move,
                                                     &Session::Exit,
                                                     &Session::Paint,
                                                     &Session::PaintOffscreen,
                                                     &Session::Enable,
                                                     &Session::AdvanceTicks,
                                                     &Session::AddDay,
                                                     &Session::AssignName,
                                                     &Session::ReadName,
                                                     &Session::MakeDate,
                                                     &Session::ChangeDateField,
                                                     &Session::MakeDictionary,
                                                     &Session::ReleaseHeld,
                                                     &Session::SetBounds,
                                                     &Session::InstallHandler,
                                                     &Session::ChangeBehaviour,
                                                     &Session::ChangeDictionary,
                                                     &Session::SetAnyProperty,
                                                     &Session::SetAnyProperty,
                                                     &Session::Click,
                                                     &Session::Click,
                                                     &Session::Paint,
                                                     &Session::Move};

// Controls, then the input's objects, or the other way round, each in the
// order made or its reverse, as the input chose.
void Session::ReleaseEverything(uint8_t order) {
    auto releaseControls = [&] {
        while (!controls_.empty()) ReleaseControlAt(order & 2 ? 0 : controls_.size() - 1);
    };
    auto releaseHeld = [&] {
        for (size_t n = 0; n < held_.size(); ++n) {
            Held &h = held_[order & 4 ? n : held_.size() - 1 - n];
            for (; h.references > 0; --h.references) host_.Release(h.handle);
        }
    };
    Note([&] { return "release everything"; });
    if (order & 1) {
        releaseHeld();
        CheckStep();
        releaseControls();
    } else {
        releaseControls();
        CheckStep();
        releaseHeld();
    }
    CheckStep();
}

void Session::Run() {
    static const CalendarDate kTodays[] = {
        {2026, 12, 23}, {2005, 3, 31}, {2004, 2, 29},  {2000, 1, 1},      {1, 1, 1},
        {0, 12, 31},    {-1, 6, 15},   {9999, 12, 31}, {INT_MAX, 12, 31}, {INT_MIN, 1, 1}};
    const uint8_t todayChoice = in_.Byte();
    CalendarDate today = kTodays[todayChoice % std::size(kTodays)];
    if (todayChoice >= 0xC0) {
        today.year = static_cast<int32_t>(in_.Range(-3000, 12000));
        today.month = static_cast<int32_t>(in_.Range(1, 12));
        today.day = static_cast<int32_t>(in_.Range(1, 31));
    }
    today = {Bounded(today.year), Bounded(today.month), Bounded(today.day)};
    host_.mutableConfig().today = today;
    const uint32_t kStarts[] = {3600000u, 0u, 0xFFFFFFFFu - 100u, 0x7FFFFFFFu};
    const uint8_t startChoice = in_.Byte();
    host_.SetTickCount(startChoice < 0xF0 ? kStarts[startChoice % 4] : in_.U32());
    const uint8_t releaseOrder = in_.Byte();

    g_session = this;
    try {
        while (in_.remaining() > 0 && operation_ < kMaxOperations &&
               Drawings() < 2 * kMaxDrawingsPerInput) {
            actionsLeft_ = kActionsPerOperation;
            (this->*kOperations[in_.Byte() % 32])();
            CheckStep();
            ++operation_;
        }
        ReleaseEverything(releaseOrder);
    } catch (const std::exception &e) {
        Failed(std::string("the host refused a call: ") + e.what());
    }
    g_session = nullptr;
    for (const Held &h : held_)
        if (host_.IsAlive(h.handle))
            Failed("object #" + std::to_string(host_.IdOf(h.handle)) + " outlived every reference");
    const std::string problems = vok::fuzz::ProblemsAfterRelease(host_, slot_.baselineObjects);
    if (!problems.empty()) Failed(problems);
    host_.ForgetDeadObjects();
}

}  // namespace

// An input: the host's kind and instance fill (used when a host is started),
// today, the tick count, the order of the final release, then operations.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInputBytes) return -1;
    FuzzInput in(data, size);
    const uint8_t kind = in.Byte();
    const uint8_t fill = in.Byte();
    HostSlot &slot = HostFor(kind, fill);
    slot.host->ClearRaisedEvents();
    Session(in, slot).Run();
    return 0;
}
