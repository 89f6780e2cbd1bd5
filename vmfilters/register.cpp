// Registration of VokVMFilters:
//
//   HostVersion < 4.0      nothing
//   PreparePixelAccess     eager slots; FinishLockedResult by the 5.0 gate
//   FinishDirectResult     building below 5.0, returning from 5.0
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

namespace vok::vmfilters {
namespace {

// The global methods in the order the host receives them.
MethodDefinition g_methods[] = {
    {reinterpret_cast<void *>(&NTSCColorFilter), nullptr,
     "NTSCColorFilter(p as Picture,mask as Picture,progress as IProgressHandler) as Picture"},
    {reinterpret_cast<void *>(&TrimPicture), nullptr,
     "TrimPicture(src as Picture,trimColor as Color,edgePixelCount as Integer,progress as "
     "IProgressHandler) as Picture"},
};

}  // namespace
}  // namespace vok::vmfilters

namespace vok::frame {

void RegisterPluginContent() {
    const double version = HostVersion();
    if (version < 4.0) return;
    pixels::PreparePixelAccess(version);
    pixels::ChooseDirectResultVariant(pixels::ResultVariantFor(version));
    if (version < 5.5) RegisterInterface(&pixels::g_progressHandlerInterface);
    for (MethodDefinition &method : vmfilters::g_methods) RegisterMethod(&method);
}

}  // namespace vok::frame
