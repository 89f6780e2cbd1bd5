// The calendar section of vok demo: every state of DemoCalendarEntries made
// by vok calendar, each with its picture, its command line and the events it
// printed.
#pragma once

#include <ostream>
#include <string>

#include "command_line.h"
#include "demo_entries.h"
#include "gallery.h"

namespace vok::cli {

// Where vok finds the locales the build compiled for the demo: locales/
// beside the folder of the executable.
std::string DemoLocaleFolder();

// The command line that repeats `entry` in the demo's folder, shell-quoted:
// "vok calendar --today 2005-03-31 OPTION... -o ID.png --scale 3", with
// "LOCPATH=FOLDER LC_ALL=LOCALE " before it for a localised entry, and the
// host version when it is not the default.
std::string CalendarCommandLine(const DemoCalendarEntry &entry, const Options &options,
                                const std::string &localeFolder);

// Runs every calendar state with a host of its own, writing the pictures to
// `folder`. `registered`: whether the plug-ins register the control; when
// not, every state is a note. Raises `worst` to the exit code of a state
// that failed or whose audit found a problem. REQUIRES: no host is running.
GallerySection RunCalendarDemo(const Options &options, const std::string &folder, bool registered,
                               std::ostream &out, std::ostream &err, int &worst);

}  // namespace vok::cli
