// What every plug-in library supplies to the frame.
#pragma once

#include <cstdint>

namespace vok::frame {

// The plug-in interface version announced with RegisterPluginVersion
// (5, or 8 for a plug-in that registers long-form method records).
extern const int32_t kAnnouncedInterfaceVersion;

// Registers the plug-in's records; called once from REALPluginMain.
void RegisterPluginContent();

}  // namespace vok::frame
