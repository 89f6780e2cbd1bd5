// The class records of VokTypes. They live as long as the library; the host
// writes each one's dataOffset at registration and the accessors read it.
#pragma once

#include "vok/frame/service_slot.h"
#include "vok/plugin_abi.h"

namespace vok::types {

extern ClassDefinition g_pointClass;
extern ClassDefinition g_rectClass;
extern ClassDefinition g_handleClass;

// REALBuildString, filled once at registration (null when the host lacks it).
inline frame::EagerSlot<REALBuildStringFn> g_buildStringSlot{"REALBuildString"};

}  // namespace vok::types
