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
// A const at namespace scope stays private to its own source file unless an extern declaration
// precedes it, so other files can link to this value only while an included header declares it
// that way.
const int32_t kAnnouncedInterfaceVersion = 5;
}

namespace vok::effects {
namespace {

// The global methods in the order the host receives them.
MethodDefinition g_methods[] = {
    {reinterpret_cast<void *>(&InvertPicture), nullptr,
     "InvertPicture(p as Picture,mask as Picture,progress as IProgressHandler) as Picture"},
    {reinterpret_cast<void *>(&GrayScale), nullptr,
     "GrayScale(src as Picture,grayscaleTypeValue as Integer,mask as Picture,progress as "
     "IProgressHandler) as Picture"},
    {reinterpret_cast<void *>(&Brightness), nullptr,
     "Brightness(src as Picture,Value as Integer,mask as Picture,progress as IProgressHandler) as "
     "Picture"},
    {reinterpret_cast<void *>(&Contrast), nullptr,
     "Contrast(src as Picture,Value as Integer,mask as Picture,progress as IProgressHandler) as "
     "Picture"},
    {reinterpret_cast<void *>(&ColorFilter), nullptr,
     "ColorFilter(src as Picture,red as Integer,green as Integer, blue as Integer,mask as "
     "Picture,progress as IProgressHandler) as Picture"},
    {reinterpret_cast<void *>(&Blend), nullptr,
     "Blend(src as Picture,fillPicture as Picture,opacity as Double,fillMask as Picture,location "
     "as Point,size as Point,progress as IProgressHandler) as Picture"},
    {reinterpret_cast<void *>(&EnsurePictureBits), nullptr,
     "EnsurePictureBits(src as Picture,depth as Integer) as Picture"},
    {reinterpret_cast<void *>(&EnsurePictureCompatible), nullptr,
     "EnsurePictureCompatible(src as Picture) as Picture"},
};

}  // namespace
}  // namespace vok::effects

namespace vok::frame {

// Settles the version-dependent choices first and hands anything to the host only afterwards, so
// no method is registered before pixel access, the result variant and the data offset are set.
void RegisterPluginContent() {
    // Comes before every other step: at 3.5, for example, nothing is prepared and no method is
    // registered.
    if (HostVersion() < 4.0) return;
    const double version = HostVersion();
    pixels::PreparePixelAccess(version);
    pixels::ChooseDirectResultVariant(pixels::ResultVariantFor(version));
    SetObjectDataOffset(version);
    // Goes ahead of the methods because their signatures name IProgressHandler. The bound is
    // strict: 5.4 registers the interface, 5.5 does not.
    if (version < 5.5) RegisterInterface(&pixels::g_progressHandlerInterface);
    // Bound by reference so that the address passed is that of the static table entry; a by-value
    // loop variable would give a pointer that dangles after each pass.
    for (MethodDefinition &method : effects::g_methods) RegisterMethod(&method);
}

}  // namespace vok::frame
