#include "calendar_command.h"

#include <ctime>

#include "arguments.h"
#include "calendar_handlers.h"
#include "calendar_input.h"
#include "calendar_values.h"
#include "call_command.h"
#include "cli_error.h"
#include "host_pictures.h"
#include "host_session.h"
#include "image_file.h"
#include "picture_enlarge.h"
#include "vok/host/invoke.h"

namespace vok::cli {

const char kCalendarControlName[] = "CalendarControl";

namespace {

const char kDictionaryClass[] = "DateDictionary";
const char kItemDeclaration[] = "Item(index as Integer) as Variant";
// Where the control sits in its window. Not at the corner, so that every
// click goes through the control's own conversion from window coordinates.
const int32_t kWindowLeft = 20, kWindowTop = 10;

// The options that add days, and the DateDictionary property each fills.
const std::map<std::string, std::string> &DayOptions() {
    static const std::map<std::string, std::string> table = {{"--special", "SpecialDays"},
                                                             {"--marked", "MarkedDays"}};
    return table;
}

bool ByOffset(const void *entry) { return entry == VOK_PROPERTY_BY_OFFSET; }

// ---- Checking the options -------------------------------------------------------

const host::RegisteredProperty *FindProperty(const host::RegisteredClass &c,
                                             const std::string &name) {
    for (const auto &p : c.properties)
        if (p.name == name) return &p;
    return nullptr;
}

const host::RegisteredProperty &ExpectProperty(const host::RegisteredClass &c,
                                               const std::string &name, const std::string &where) {
    const host::RegisteredProperty *p = FindProperty(c, name);
    if (!p) throw UsageError(where + ": " + c.name + " has no property " + name);
    return *p;
}

// One --set, checked: the property takes values and `text` is one of them.
struct Setting {
    const host::RegisteredProperty *property = nullptr;
    PropertyValue value;
};

Setting CheckSetting(const host::RegisteredClass &c, const std::string &assignment) {
    const std::string where = "--set " + assignment;
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0)
        throw UsageError(where + ": expected PROPERTY=VALUE");
    const std::string name = assignment.substr(0, equals), text = assignment.substr(equals + 1);
    const host::RegisteredProperty &property = ExpectProperty(c, name, where);
    if (!property.definition || !property.definition->setter)
        throw UsageError(where + ": " + c.name + "." + name + " is read-only");
    if (PropertyTypeOf(property.type) == PropertyType::DateDictionary) {
        for (const auto &[option, dictionary] : DayOptions())
            if (dictionary == name)
                throw UsageError(where + ": a DateDictionary cannot be set; add its days with " +
                                 option + " DATE");
    }
    return {&property, ParsePropertyValue(property, text, where)};
}

// The host's own setter writes the field and nothing else: a value the
// control is given before it opens, as the design environment does.
bool IsDesignTimeSetting(const Setting &setting) {
    return ByOffset(setting.property->definition->setter);
}

struct DayEntry {
    const host::RegisteredProperty *dictionary = nullptr;
    host::CalendarDate date;
    std::string text;  // as given: what the entry stores
};

DayEntry CheckDay(const host::RegisteredClass &c, const CalendarOption &option) {
    const std::string where = option.option + " " + option.value;
    auto date = ParseDate(option.value, true);
    if (!date) throw UsageError(where + ": not a day YYYY-MM-DD, or 0000-MM-DD for every year");
    const std::string &name = DayOptions().at(option.option);
    const host::RegisteredProperty &dictionary = ExpectProperty(c, name, where);
    if (PropertyTypeOf(dictionary.type) != PropertyType::DateDictionary || !dictionary.definition ||
        !dictionary.definition->getter)
        throw UsageError(where + ": " + c.name + "." + name + " is not a readable DateDictionary");
    return {&dictionary, *date, option.value};
}

const host::RegisteredProperty &CheckRead(const host::RegisteredClass &c, const std::string &name) {
    const host::RegisteredProperty &property = ExpectProperty(c, name, "--get " + name);
    if (!property.definition || !property.definition->getter)
        throw UsageError("--get " + name + ": " + c.name + "." + name + " cannot be read");
    return property;
}

}  // namespace

// ---- Host objects -------------------------------------------------------------------

host::Value HostValue(host::Host &host, const PropertyValue &value, OwnedObjects &owned) {
    switch (value.type) {
        case PropertyType::Date:
            if (!value.date) return host::Value::Object(nullptr);
            return host::Value::Object(
                owned.Keep(host.NewDate(value.date->year, value.date->month, value.date->day)));
        case PropertyType::String:
            return host::Value::Object(owned.Keep(host.NewString(value.text)));
        default:
            return value.simple;
    }
}

namespace {

// Calls the method of class `className` with exactly this declaration on
// `instance`. DateDictionary declares "Item(day as Date)" before
// "Item(index as Integer)": the host's call by name and arity would take the
// first, so the declaration picks the one meant.
host::Value CallDeclared(host::Host &host, const std::string &className, VokObject instance,
                         const std::string &declaration,
                         const std::vector<host::Value> &arguments) {
    const host::RegisteredClass *c = host.FindClass(className);
    const host::RegisteredMethod *method = nullptr;
    if (c)
        for (const auto &m : c->methods)
            if (m.declarationText == declaration) method = &m;
    if (!method || !method->function)
        throw host::HostError(className + " has no method " + declaration);
    std::vector<host::Value> all{host::Value::Object(instance)};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return host::InvokeEntry(method->function, all,
                             host::KindOfType(method->declaration.returnType));
}

}  // namespace

VokObject KeepGot(const host::RegisteredProperty &property, const host::Value &got,
                  OwnedObjects &owned) {
    if (!ByOffset(property.definition->getter)) owned.Keep(got.object);
    return got.object;
}

namespace {

// The text a dictionary entry holds: the String of its Variant.
std::string EntryText(host::Host &host, VokObject variant) {
    if (!variant) return "nil";
    const host::Value held = host.VariantValue(variant);
    if (held.kind != host::ValueKind::Object) return FormatSimpleValue(held);
    if (host.KindOf(held.object) == "String") return host.StringBytes(held.object);
    return held.object ? "(" + host.KindOf(held.object) + " object)" : "nil";
}

// Every entry of a DateDictionary by position, joined with commas. Takes no
// reference to `dictionary`; releases every Variant it is given.
std::string DictionaryText(host::Host &host, VokObject dictionary) {
    if (!dictionary) return "nil";
    const int32_t count = host.CallInstanceMethod(dictionary, "Count", {}).integer;
    std::string text;
    for (int32_t index = 0; index < count; ++index) {
        OwnedObjects owned(host);
        VokObject item = owned.Keep(CallDeclared(host, kDictionaryClass, dictionary,
                                                 kItemDeclaration, {host::Value::Int(index)})
                                        .object);
        if (index > 0) text += ",";
        text += EntryText(host, item);
    }
    return text;
}

}  // namespace

std::string PropertyText(host::Host &host, VokObject control,
                         const host::RegisteredProperty &property) {
    OwnedObjects owned(host);
    const host::Value got = host.GetProperty(control, property.name);
    if (got.kind != host::ValueKind::Object) return FormatSimpleValue(got);
    VokObject object = KeepGot(property, got, owned);
    switch (PropertyTypeOf(property.type)) {
        case PropertyType::Date:
            return object ? FormatDate(host.DateValue(object)) : "nil";
        case PropertyType::String:
            return object ? host.StringBytes(object) : "nil";
        case PropertyType::DateDictionary:
            return DictionaryText(host, object);
        default:
            return object ? "(" + host.KindOf(object) + " object)" : "nil";
    }
}

namespace {

// The control's DateDictionary `dictionary`, kept in `owned` when the getter
// gave a reference. Throws HostError when it is nil.
VokObject DictionaryOf(host::Host &host, VokObject control,
                       const host::RegisteredProperty &dictionary, OwnedObjects &owned) {
    const host::Value got = host.GetProperty(control, dictionary.name);
    VokObject object = KeepGot(dictionary, got, owned);
    if (!object)
        throw host::HostError(host.KindOf(control) + "." + dictionary.name +
                              " gave nil after the control opened");
    return object;
}

}  // namespace

void AddDictionaryDay(host::Host &host, VokObject control,
                      const host::RegisteredProperty &dictionary, const host::CalendarDate &day,
                      const std::string &text) {
    OwnedObjects owned(host);
    VokObject object = DictionaryOf(host, control, dictionary, owned);
    VokObject value = owned.Keep(host.NewString(text));
    VokObject variant = owned.Keep(host.NewVariant(host::Value::Object(value)));
    // Add(data as Variant,day as Integer,month as Integer,year as Integer)
    host.CallInstanceMethod(object, "Add",
                            {host::Value::Object(variant), host::Value::Int(day.day),
                             host::Value::Int(day.month), host::Value::Int(day.year)});
}

void RemoveDictionaryDay(host::Host &host, VokObject control,
                         const host::RegisteredProperty &dictionary,
                         const host::CalendarDate &day) {
    OwnedObjects owned(host);
    VokObject object = DictionaryOf(host, control, dictionary, owned);
    // Remove(day as Integer,month as Integer,year as Integer)
    host.CallInstanceMethod(
        object, "Remove",
        {host::Value::Int(day.day), host::Value::Int(day.month), host::Value::Int(day.year)});
}

namespace {

// ---- The steps ------------------------------------------------------------------------

CalendarStep SetStep(const Setting &setting) {
    return [setting](CalendarSession &session) {
        OwnedObjects owned(session.host);
        session.host.SetProperty(session.control, setting.property->name,
                                 HostValue(session.host, setting.value, owned));
    };
}

CalendarStep OpenStep() {
    return [](CalendarSession &session) { session.host.OpenControl(session.control); };
}

// Adds the day to the control's table through a DateDictionary that shares
// it; the dictionary, the Variant and the String are the command's, released
// here (the table keeps its own reference on the Variant).
CalendarStep DayStep(const DayEntry &day) {
    return [day](CalendarSession &session) {
        AddDictionaryDay(session.host, session.control, *day.dictionary, day.date, day.text);
    };
}

// Prints PROPERTY=VALUE in the form --set takes (dictionaries: their entries).
CalendarStep ReadStep(const host::RegisteredProperty &property) {
    return [&property](CalendarSession &session) {
        session.out << property.name << "=" << PropertyText(session.host, session.control, property)
                    << std::endl;
    };
}

// ---- The control -------------------------------------------------------------------

// The control's size: the one given, else its declared default.
ControlSize SizeOf(const host::RegisteredClass &c, const Options &options) {
    if (options.controlWidth > 0) return {options.controlWidth, options.controlHeight};
    const ControlDefinition *d = c.controlDefinition;
    return d ? ControlSize{d->defaultWidth, d->defaultHeight} : ControlSize{1, 1};
}

CalendarStep BoundsStep(ControlSize size) {
    return [size](CalendarSession &session) {
        session.host.SetControlBounds(session.control, kWindowLeft, kWindowTop, size.width,
                                      size.height);
    };
}

CalendarStep DisableStep() {
    return [](CalendarSession &session) { session.host.SetControlEnabled(session.control, false); };
}

// The host's paint, with a fresh control graphics. Only QueryDayEnabled is
// raised here, once per day of the shown month: those events are answered as
// usual but not printed, so that the printed lines are the steps' own.
CalendarStep PaintStep() {
    return [](CalendarSession &session) {
        struct Quiet {
            bool &printing;
            ~Quiet() { printing = true; }
        } quiet{session.printing};
        session.printing = false;
        session.host.PaintControl(session.control);
    };
}

// Saves the control's surface (borrowed from the host) in control
// coordinates, enlarged `scale` times.
CalendarStep SaveStep(const std::string &path, int32_t scale) {
    return [path, scale](CalendarSession &session) {
        Dib surface =
            DibFromHostPicture(session.host, session.host.ControlSurface(session.control));
        if (scale > 1) {
            std::optional<Dib> large = EnlargeDib(surface, scale);
            if (!large) throw UsageError("--scale " + std::to_string(scale) + ": too large");
            surface = std::move(*large);
        }
        SavePictureFile(path, surface);
    };
}

// Checks -o and --scale: a picture file the command can write, of a size it
// can make.
void CheckOutput(const host::RegisteredClass &c, const Options &options) {
    if (options.output.empty()) {
        if (options.scale > 0)
            throw UsageError("--scale " + std::to_string(options.scale) +
                             ": only with -o OUT.png or -o OUT.bmp");
        return;
    }
    OutputFormatFor(options.output);
    const ControlSize size = SizeOf(c, options);
    const int64_t scale = options.scale > 0 ? options.scale : 1;
    const int64_t width = size.width * scale, height = size.height * scale;
    if (width > INT32_MAX || height > INT32_MAX ||
        !ComputeDibGeometry(int32_t(width), int32_t(height), 32))
        throw UsageError("--scale " + std::to_string(scale) + ": a " + std::to_string(size.width) +
                         "x" + std::to_string(size.height) + " control enlarged " +
                         std::to_string(scale) + " times is too large to save");
}

// The host's today: the one given, else the system's local date.
host::CalendarDate Today(const Options &options) {
    if (!options.today.empty()) return *ParseDate(options.today);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace

std::vector<CalendarStep> PlanCalendarSteps(const host::RegisteredClass &controlClass,
                                            const Options &options) {
    std::vector<CalendarStep> designTime, runtime, days, reads;
    for (const CalendarOption &option : options.calendarOptions) {
        if (option.option == "--set") {
            Setting setting = CheckSetting(controlClass, option.value);
            (IsDesignTimeSetting(setting) ? designTime : runtime).push_back(SetStep(setting));
        } else if (DayOptions().count(option.option)) {
            days.push_back(DayStep(CheckDay(controlClass, option)));
        } else if (option.option == "--get") {
            reads.push_back(ReadStep(CheckRead(controlClass, option.value)));
        }
    }
    std::vector<CalendarStep> input = PlanInputSteps(options);
    CheckOutput(controlClass, options);

    std::vector<CalendarStep> steps = {BoundsStep(SizeOf(controlClass, options))};
    if (options.controlDisabled) steps.push_back(DisableStep());
    steps.insert(steps.end(), designTime.begin(), designTime.end());
    steps.push_back(OpenStep());
    for (auto *group : {&runtime, &days, &input, &reads})
        steps.insert(steps.end(), group->begin(), group->end());
    steps.push_back(PaintStep());
    if (!options.output.empty()) steps.push_back(SaveStep(options.output, options.scale));
    return steps;
}

void PerformCalendar(CalendarSession &session, const std::vector<CalendarStep> &steps) {
    session.host.SetTickCount(kCalendarClockStart);
    InstallEventHandlers(session);
    // The handlers refer to the session: the control and they go before the
    // session does, also when a step fails.
    auto release = [&session] {
        VokObject control = session.control;
        session.control = nullptr;
        if (control) session.host.Release(control);
        RemoveEventHandlers(session);
    };
    try {
        session.control = session.host.NewInstance(session.controlClass.name);
        if (!session.control)
            throw host::HostError("NewInstance(" + session.controlClass.name + ") gave nil");
        for (const CalendarStep &step : steps) step(session);
    } catch (...) {
        release();
        throw;
    }
    release();
}

int RunCalendar(const Options &options, std::ostream &out, std::ostream &err) {
    if (!options.positionals.empty())
        throw UsageError("calendar takes no arguments, only options (see vok --help)");
    auto host = StartHost(options);
    const host::RegisteredClass *controlClass = host->FindClass(kCalendarControlName);
    if (!controlClass || !controlClass->isControl)
        throw UsageError(std::string("no loaded plug-in registers the control ") +
                         kCalendarControlName + " (see vok list)");
    const std::vector<CalendarStep> steps = PlanCalendarSteps(*controlClass, options);
    EventHandling handling = PlanEventHandling(*controlClass, options);
    // The control reads today when it is made.
    host->mutableConfig().today = Today(options);
    // New pictures (the control's surface and the pictures it composes its
    // header and grid in) start white, like a window's background, so the few
    // header pixels the control leaves unpainted do not show as black.
    host->mutableConfig().newPictures.fill = 0xFF;
    CalendarSession session(*host, *controlClass, out);
    session.handling = std::move(handling);
    try {
        PerformCalendar(session, steps);
    } catch (const host::HostError &error) {
        throw CliError(kExitAudit, std::string("host: ") + error.what());
    }
    out.flush();
    if (ReportAudit(*host, err) > 0) return kExitAudit;
    return kExitSuccess;
}

}  // namespace vok::cli
