// The six global functions the host calls, without arguments. String results
// are new host strings owned by the caller, or nil.
#pragma once

#include "vok/plugin_abi.h"

namespace vok::sysinfo {

double PhysicalRAMQel();
double LogicalRAMQel();
VokString UsernameQel();
VokString ComputernameQel();
VokString OSVersionStrQel();
VokString OSNameQel();

}  // namespace vok::sysinfo
