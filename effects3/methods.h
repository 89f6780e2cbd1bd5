// Entry points of the VokEffects3 global methods, as the host calls them.
// Each takes its arguments in declaration order and answers a new picture
// carrying one reference that passes to the caller, or nil. None keeps a lock
// or a reference to its arguments on return; pictures, masks and progress
// handlers are borrowed.
#pragma once

#include <cstdint>

#include "vok/plugin_abi.h"

namespace vok::effects3 {

extern "C" {
// "MotionBlur(src as Picture,repetitions as Integer,angle as Double,distance as Integer,
//  blurType as Integer,mask as Picture,progress as IProgressHandler) as Picture"
VokPicture MotionBlur(VokPicture src, int32_t repetitions, double angle, int32_t distance,
                      int32_t blurType, VokPicture mask, VokObject progress);

// "BilinearScale(src as Picture,dstWidth as Integer,dstHeight as Integer,
//  progress as IProgressHandler) as Picture"
VokPicture BilinearScale(VokPicture src, int32_t dstWidth, int32_t dstHeight, VokObject progress);

// "StretchHorizontal(src as Picture,dstWidth as Integer,progress as IProgressHandler) as Picture"
VokPicture StretchHorizontal(VokPicture src, int32_t dstWidth, VokObject progress);

// "StretchVertical(src as Picture,dstHeight as Integer,progress as IProgressHandler) as Picture"
VokPicture StretchVertical(VokPicture src, int32_t dstHeight, VokObject progress);
}

}  // namespace vok::effects3
