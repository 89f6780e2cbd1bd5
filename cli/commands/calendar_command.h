// vok calendar: one CalendarControl made, set up and read as a BASIC program
// would, with every event it raises printed on the spot.
#pragma once

#include <ostream>
#include <vector>

#include "arguments.h"
#include "calendar_session.h"
#include "calendar_values.h"
#include "command_line.h"
#include "vok/host/host.h"

namespace vok::cli {

extern const char kCalendarControlName[];  // "CalendarControl"

// The steps for the options, every value checked against the control's
// declarations before anything is made: the control's bounds and enabled
// state, the design-time --set values (the properties the host stores
// itself), opening the control, the other --set values, the --special and
// --marked days, the input steps (calendar_input.h), the --get reads, the
// closing paint and, with -o, saving the control's surface. Throws a usage
// CliError naming the option at fault.
std::vector<CalendarStep> PlanCalendarSteps(const host::RegisteredClass &controlClass,
                                            const Options &options);

// Starts the host's clock at kCalendarClockStart, installs the handlers of
// session.handling, makes the control, runs the steps, releases the control
// (the host closes and finalises it) and removes the handlers. Every other
// object the steps make is released by the step that made it.
void PerformCalendar(CalendarSession &session, const std::vector<CalendarStep> &steps);

// A property value as the setter takes it. Objects made for it are kept in
// `owned`, which releases the caller's references once the setter has run.
host::Value HostValue(host::Host &host, const PropertyValue &value, OwnedObjects &owned);

// What a property getter gave, `got`: the plug-in's own getter hands the
// caller one reference, which `owned` takes; the host's own getter gives the
// stored handle without one. Returns the object.
VokObject KeepGot(const host::RegisteredProperty &property, const host::Value &got,
                  OwnedObjects &owned);

// The control's property `property` read and written in the form --set
// takes (a DateDictionary: its entries joined with commas). Releases what
// the getter gave. Throws HostError for host failures.
std::string PropertyText(host::Host &host, VokObject control,
                         const host::RegisteredProperty &property);

// Adds `day` (year 0: every year) to the control's table through a
// DateDictionary that shares it, read from the control's DateDictionary
// property `dictionary`, with `text` as the entry's value; RemoveDictionaryDay
// removes it. The dictionary, the Variant and the String are the caller's,
// released before returning (the table keeps its own reference on the
// Variant). Throws HostError when the property gives nil (a closed control).
void AddDictionaryDay(host::Host &host, VokObject control,
                      const host::RegisteredProperty &dictionary, const host::CalendarDate &day,
                      const std::string &text);
void RemoveDictionaryDay(host::Host &host, VokObject control,
                         const host::RegisteredProperty &dictionary, const host::CalendarDate &day);

// Runs vok calendar with its own host; returns the exit code.
int RunCalendar(const Options &options, std::ostream &out, std::ostream &err);

}  // namespace vok::cli
