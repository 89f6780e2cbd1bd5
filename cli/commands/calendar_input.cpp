#include "calendar_input.h"

#include <string>

#include "calendar_values.h"
#include "cli_error.h"
#include "text_values.h"
#include "vok/win32.h"

namespace vok::cli {

// An hour after the system started: a fixed count makes every run repeat
// exactly, and it lies so far past the control's initial last-click time (0)
// that even a first click right after a short --wait is a single click.
const uint32_t kCalendarClockStart = 3600000;

namespace {

PointValue CheckPoint(const CalendarOption &option) {
    auto point = ParsePoint(option.value);
    if (!point)
        throw UsageError(option.option + " " + option.value +
                         ": not control coordinates X,Y (two integers)");
    return *point;
}

CalendarStep ClickStep(PointValue at, bool contextual, bool afterWait) {
    return [at, contextual, afterWait](CalendarSession &session) {
        if (!afterWait) session.host.AdvanceTicks(GetDoubleClickTime() + 1);
        // The click's result is what a MouseDown handler answered; the host
        // takes it as it is, and so does this command.
        session.host.ClickControl(session.control, at.x, at.y, contextual);
    };
}

// A control that registered no entry for the host's MouseMove or MouseExit
// is left alone, as the host leaves it.
CalendarStep MoveStep(PointValue at) {
    return [at](CalendarSession &session) {
        session.host.MouseMoveControl(session.control, at.x, at.y);
    };
}

CalendarStep ExitStep() {
    return [](CalendarSession &session) { session.host.MouseExitControl(session.control); };
}

CalendarStep WaitStep(uint32_t milliseconds) {
    return [milliseconds](CalendarSession &session) { session.host.AdvanceTicks(milliseconds); };
}

}  // namespace

std::vector<CalendarStep> PlanInputSteps(const Options &options) {
    std::vector<CalendarStep> steps;
    bool afterWait = false;
    for (const CalendarOption &option : options.calendarOptions) {
        if (option.option == "--click" || option.option == "--context-click") {
            steps.push_back(
                ClickStep(CheckPoint(option), option.option == "--context-click", afterWait));
        } else if (option.option == "--move") {
            steps.push_back(MoveStep(CheckPoint(option)));
        } else if (option.option == "--exit") {
            steps.push_back(ExitStep());
        } else if (option.option == "--wait") {
            auto milliseconds = ParseMilliseconds(option.value);
            if (!milliseconds)
                throw UsageError("--wait " + option.value +
                                 ": not a number of milliseconds 0 to 4294967295");
            steps.push_back(WaitStep(*milliseconds));
        } else {
            continue;  // not an input option: no effect on the clock rule
        }
        afterWait = option.option == "--wait";
    }
    return steps;
}

}  // namespace vok::cli
