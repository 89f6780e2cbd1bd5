// Entry points of the VokVMFilters global methods, as the host calls them.
// Each takes its arguments in declaration order and answers a new picture
// carrying one reference that passes to the caller, or nil. Picture and
// handler arguments are borrowed: no reference is taken or given back.
#pragma once

#include "vok/plugin_abi.h"

namespace vok::vmfilters {

extern "C" {
// "NTSCColorFilter(p as Picture,mask as Picture,progress as IProgressHandler) as Picture"
VokPicture NTSCColorFilter(VokPicture p, VokPicture mask, VokObject progress);

// "TrimPicture(src as Picture,trimColor as Color,edgePixelCount as Integer,progress as
// IProgressHandler) as Picture"
VokPicture TrimPicture(VokPicture src, VokColor trimColor, int32_t edgePixelCount,
                       VokObject progress);
}

}  // namespace vok::vmfilters
