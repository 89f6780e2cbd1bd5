// Entry points of the VokEffects global methods, as the host calls them.
// Each takes its arguments in declaration order and answers a new picture
// carrying one reference that passes to the caller, or nil.
#pragma once

#include "vok/plugin_abi.h"

namespace vok::effects {

extern "C" {
// "InvertPicture(p as Picture,mask as Picture,progress as IProgressHandler) as Picture"
VokPicture InvertPicture(VokPicture p, VokPicture mask, VokObject progress);
}

}  // namespace vok::effects
