// Registration of VokTypes: no version gate, everything for every host.
//
//   ObjectDataOffset   28 when 5.0 < HostVersion < 5.5, else 24 (also 0.0)
//   method             "UsesCoreTypeClasses"
//   class              Point   (8 bytes:  x, y)
//   class              Rect    (16 bytes: left, top, right, bottom)
//   class              Handle  (4 bytes:  one word)
#include <iterator>

#include "classes.h"
#include "vok/frame/host_services.h"
#include "vok/frame/host_version.h"
#include "vok/frame/plugin_content.h"

namespace vok::frame {
const int32_t kAnnouncedInterfaceVersion = 5;
}

namespace vok::types {
namespace {

// Declares that a program uses these classes; does nothing when called.
void UsesCoreTypeClasses() {}

MethodDefinition g_usesCoreTypeClasses = {reinterpret_cast<void *>(&UsesCoreTypeClasses), nullptr,
                                          "UsesCoreTypeClasses"};

// The classes, in the order the host receives them.
ClassDefinition *const kClasses[] = {&g_pointClass, &g_rectClass, &g_handleClass};

}  // namespace
}  // namespace vok::types

namespace vok::frame {

void RegisterPluginContent() {
    SetObjectDataOffset(HostVersion());
    types::g_buildStringSlot.Fill();
    RegisterMethod(&types::g_usesCoreTypeClasses);
    for (ClassDefinition *cls : types::kClasses) RegisterClass(cls);
}

}  // namespace vok::frame
