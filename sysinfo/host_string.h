// Host strings made from system text.
#pragma once

#include <cstdint>

#include "vok/plugin_abi.h"

namespace vok::sysinfo {

// Encoding codes the strings are marked with.
constexpr uint32_t kAccountNameEncoding = 0;     // user and computer names
constexpr uint32_t kSystemTextEncoding = 0x600;  // platform name and version text

// A new host string holding exactly `length` bytes at `text`, marked with
// `encoding` (left unmarked when the host lacks REALSetStringEncoding). The
// caller owns its one reference. Nil when text is null, length <= 0, or the
// host builds no string (or lacks REALBuildString).
VokString BuildHostString(const char *text, int32_t length, uint32_t encoding);

// The same for a NUL-terminated text.
VokString BuildHostStringTerminated(const char *text, uint32_t encoding);

}  // namespace vok::sysinfo
