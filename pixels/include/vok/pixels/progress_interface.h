// The IProgressHandler interface that each picture plug-in registers with
// hosts before 5.5: one method, "OnProgress(value as Integer,total as
// Integer)", supplied by the class that implements it.
#pragma once

#include "vok/plugin_abi.h"

namespace vok::pixels {

// Lives as long as the library; the host keeps its address.
extern InterfaceDefinition g_progressHandlerInterface;

}  // namespace vok::pixels
