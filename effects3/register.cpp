// Registration of VokEffects3:
//
//   HostVersion < 4.0      nothing
//   PreparePixelAccess     eager slots; FinishLockedResult building below 5.0,
//                          returning from 5.0
//   HostVersion < 5.5      interface IProgressHandler
//   methods                the table below, in its order
#include "methods.h"
#include "vok/frame/host_services.h"
#include "vok/frame/host_version.h"
#include "vok/frame/plugin_content.h"
#include "vok/pixels/pixel_access.h"
#include "vok/pixels/progress_interface.h"

namespace vok::frame {
const int32_t kAnnouncedInterfaceVersion = 5;
}

namespace vok::effects3 {
namespace {

// The global methods in the order the host receives them.
MethodDefinition g_methods[] = {
    {reinterpret_cast<void *>(&MotionBlur), nullptr,
     "MotionBlur(src as Picture,repetitions as Integer,angle as Double,distance as Integer,"
     "blurType as Integer,mask as Picture,progress as IProgressHandler) as Picture"},
    {reinterpret_cast<void *>(&BilinearScale), nullptr,
     "BilinearScale(src as Picture,dstWidth as Integer,dstHeight as Integer,"
     "progress as IProgressHandler) as Picture"},
    {reinterpret_cast<void *>(&StretchHorizontal), nullptr,
     "StretchHorizontal(src as Picture,dstWidth as Integer,progress as IProgressHandler) as "
     "Picture"},
    {reinterpret_cast<void *>(&StretchVertical), nullptr,
     "StretchVertical(src as Picture,dstHeight as Integer,progress as IProgressHandler) as "
     "Picture"},
};

}  // namespace
}  // namespace vok::effects3

namespace vok::frame {

void RegisterPluginContent() {
    const double version = HostVersion();
    if (version < 4.0) return;
    pixels::PreparePixelAccess(version);
    if (version < 5.5) RegisterInterface(&pixels::g_progressHandlerInterface);
    for (MethodDefinition &method : effects3::g_methods) RegisterMethod(&method);
}

}  // namespace vok::frame
