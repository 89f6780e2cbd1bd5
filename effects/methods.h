// Entry points of the VokEffects global methods, as the host calls them.
// Each takes its arguments in declaration order and answers a new picture
// carrying one reference that passes to the caller, or nil.
#pragma once

#include "vok/plugin_abi.h"

namespace vok::effects {

extern "C" {
// "InvertPicture(p as Picture,mask as Picture,progress as IProgressHandler) as Picture"
VokPicture InvertPicture(VokPicture p, VokPicture mask, VokObject progress);

// "GrayScale(src as Picture,grayscaleTypeValue as Integer,mask as Picture,progress as
// IProgressHandler) as Picture"
VokPicture GrayScale(VokPicture src, int32_t grayscaleTypeValue, VokPicture mask,
                     VokObject progress);
// "Brightness(src as Picture,Value as Integer,mask as Picture,progress as IProgressHandler) as
// Picture"
VokPicture Brightness(VokPicture src, int32_t value, VokPicture mask, VokObject progress);
// "Contrast(src as Picture,Value as Integer,mask as Picture,progress as IProgressHandler) as
// Picture"
VokPicture Contrast(VokPicture src, int32_t value, VokPicture mask, VokObject progress);
// "ColorFilter(src as Picture,red as Integer,green as Integer, blue as Integer,mask as
// Picture,progress as IProgressHandler) as Picture"
VokPicture ColorFilter(VokPicture src, int32_t red, int32_t green, int32_t blue, VokPicture mask,
                       VokObject progress);
// "Blend(src as Picture,fillPicture as Picture,opacity as Double,fillMask as Picture,location as
// Point,size as Point,progress as IProgressHandler) as Picture"
VokPicture Blend(VokPicture src, VokPicture fillPicture, double opacity, VokPicture fillMask,
                 VokObject location, VokObject size, VokObject progress);
// "EnsurePictureBits(src as Picture,depth as Integer) as Picture"
// The source itself (one reference added for the caller) when it already has
// `depth`, else a new picture; nil on failure. Holds no lock on return.
VokPicture EnsurePictureBits(VokPicture src, int32_t depth);
// "EnsurePictureCompatible(src as Picture) as Picture"
// The same for 24 or 32 bits; a new picture is 32 bits deep.
VokPicture EnsurePictureCompatible(VokPicture src);
}

}  // namespace vok::effects
