// Registration of VokEffects:
//
//   HostVersion < 4.0      nothing
//   PreparePixelAccess     eager slots; FinishLockedResult by the 5.0 gate
//   FinishDirectResult     building below 5.0, returning from 5.0
//   ObjectDataOffset       28 when 5.0 < HostVersion < 5.5, else 24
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

namespace vok::effects {
namespace {

// The global methods in the order the host receives them. GrayScale,
// Brightness, Contrast, ColorFilter, Blend, EnsurePictureBits and
// EnsurePictureCompatible follow InvertPicture, in that order.
MethodDefinition g_methods[] = {
    {reinterpret_cast<void *>(&InvertPicture), nullptr,
     "InvertPicture(p as Picture,mask as Picture,progress as IProgressHandler) as Picture"},
};

}  // namespace
}  // namespace vok::effects

namespace vok::frame {

void RegisterPluginContent() {
    if (HostVersion() < 4.0) return;
    const double version = HostVersion();
    pixels::PreparePixelAccess(version);
    pixels::ChooseDirectResultVariant(pixels::ResultVariantFor(version));
    SetObjectDataOffset(version);
    if (version < 5.5) RegisterInterface(&pixels::g_progressHandlerInterface);
    for (MethodDefinition &method : effects::g_methods) RegisterMethod(&method);
}

}  // namespace vok::frame
