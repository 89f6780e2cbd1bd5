// Entry points of the VokRotation global methods, as the host calls them.
// Each takes its arguments in declaration order and answers a picture
// carrying one reference that passes to the caller, or nil. The source and
// the progress handler are borrowed; no lock is held on return.
#pragma once

#include "vok/plugin_abi.h"

namespace vok::rotation {

extern "C" {
// "RotatePicture(src as Picture,angle as Double,backColor as Color,method as Integer,progress as
// IProgressHandler) as Picture"
VokPicture RotatePicture(VokPicture src, double angle, VokColor backColor, int32_t method,
                         VokObject progress);
// "FlipHorizontal(src as Picture,progress as IProgressHandler) as Picture"
VokPicture FlipHorizontal(VokPicture src, VokObject progress);
// "FlipVertical(src as Picture,progress as IProgressHandler) as Picture"
VokPicture FlipVertical(VokPicture src, VokObject progress);
}

}  // namespace vok::rotation
