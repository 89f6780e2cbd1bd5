// Registration of VokRotation:
//
//   HostVersion < 4.0      nothing
//   FinishDirectResult     building below 5.0, returning from 5.0 (the flips)
//   PreparePixelAccess     eager slots; FinishLockedResult by the 5.0 gate (the turns)
//   HostVersion < 5.5      interface IProgressHandler
//   methods                the table below, in its order
#include "methods.h"
#include "vok/frame/host_services.h"
#include "vok/frame/host_version.h"
#include "vok/frame/plugin_content.h"
#include "vok/pixels/pixel_access.h"
#include "vok/pixels/progress_interface.h"
#include "vok/pixels/result.h"

namespace vok::frame {
const int32_t kAnnouncedInterfaceVersion = 5;
}

namespace vok::rotation {
namespace {

// The global methods in the order the host receives them.
MethodDefinition g_methods[] = {
    {reinterpret_cast<void *>(&RotatePicture), nullptr,
     "RotatePicture(src as Picture,angle as Double,backColor as Color,method as Integer,"
     "progress as IProgressHandler) as Picture"},
    {reinterpret_cast<void *>(&FlipHorizontal), nullptr,
     "FlipHorizontal(src as Picture,progress as IProgressHandler) as Picture"},
    {reinterpret_cast<void *>(&FlipVertical), nullptr,
     "FlipVertical(src as Picture,progress as IProgressHandler) as Picture"},
};

}  // namespace
}  // namespace vok::rotation

namespace vok::frame {

void RegisterPluginContent() {
    const double version = HostVersion();
    if (version < 4.0) return;
    pixels::ChooseDirectResultVariant(pixels::ResultVariantFor(version));
    pixels::PreparePixelAccess(version);
    if (version < 5.5) RegisterInterface(&pixels::g_progressHandlerInterface);
    for (MethodDefinition &method : rotation::g_methods) RegisterMethod(&method);
}

}  // namespace vok::frame
