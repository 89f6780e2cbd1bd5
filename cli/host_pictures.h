// Moving pictures between the command's DIBs and the host's picture objects.
#pragma once

#include <string>

#include "dib.h"
#include "vok/host/host.h"

namespace vok::cli {

// A new host picture holding `dib`'s bytes, as a packed DIB or, with
// `section`, as a DIB section; the bytes are moved out of `dib`, which is
// left without pixels. The caller owns the one reference returned. Throws
// CliError when the host refuses the picture.
VokPicture NewHostPicture(host::Host &host, Dib &&dib, bool section, const std::string &name);

// A copy of a live host picture's geometry, rows and colour table. Throws
// CliError (kExitAudit) when the picture cannot be read back consistently.
Dib DibFromHostPicture(const host::Host &host, VokPicture picture);

}  // namespace vok::cli
