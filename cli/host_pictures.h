// Moving pictures between files, the command's DIBs and the host's picture
// objects.
#pragma once

#include <string>

#include "dib.h"
#include "image_file.h"
#include "vok/host/host.h"

namespace vok::cli {

// A new host picture holding `dib`'s bytes, as a packed DIB or, with
// `section`, as a DIB section; the bytes are moved out of `dib`, which is
// left without pixels. The caller owns the one reference returned. Throws
// CliError when the host refuses the picture.
VokPicture NewHostPicture(host::Host &host, Dib &&dib, bool section, const std::string &name);

// Loads a picture file ("-": standard input) as LoadPictureFile and
// NewHostPicture would, decoding its rows straight into the new picture's
// memory: a BMP kept as it is reads its rows from the file into the picture,
// a PNG or JPEG decodes row by row. The caller owns the one reference
// returned. Throws CliError as LoadPictureFile and NewHostPicture do.
VokPicture LoadHostPicture(host::Host &host, const std::string &path, const DecodeOptions &options,
                           bool section);

// A copy of a live host picture's geometry, rows and colour table. Throws
// CliError (kExitAudit) when the picture cannot be read back consistently.
Dib DibFromHostPicture(const host::Host &host, VokPicture picture);

// Writes a live host picture in `format` to `path` ("-": standard output)
// from its rows in place, as SavePicture(DibFromHostPicture(...)) would, but
// without copying them. Throws CliError as those do.
void SaveHostPicture(const host::Host &host, VokPicture picture, const std::string &path,
                     ImageFormat format, const EncodeOptions &options);

}  // namespace vok::cli
