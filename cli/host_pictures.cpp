#include "host_pictures.h"

#include <algorithm>
#include <cstring>

#include "cli_error.h"

namespace vok::cli {

VokPicture NewHostPicture(host::Host &host, Dib &&dib, bool section, const std::string &name) {
    host::PictureRecipe recipe;
    recipe.width = dib.width;
    recipe.height = dib.height;
    recipe.depth = dib.depth;
    recipe.storage = section ? host::PictureStorage::DibSection : host::PictureStorage::PackedDib;
    recipe.bottomUp = dib.bottomUp;
    recipe.stride = dib.stride;
    recipe.pixels = std::move(dib.pixels);
    std::memcpy(recipe.colorTable, dib.colorTable.data(), sizeof recipe.colorTable);
    try {
        return host.NewPicture(recipe);
    } catch (const host::HostError &error) {
        throw FileError(name, std::string("the host refused the picture: ") + error.what());
    }
}

Dib DibFromHostPicture(const host::Host &host, VokPicture picture) {
    host::PictureInfo info;
    try {
        info = host.Inspect(picture);
    } catch (const host::HostError &error) {
        throw CliError(kExitAudit,
                       std::string("host: cannot read the result picture: ") + error.what());
    }
    auto geometry = ComputeDibGeometry(info.width, info.height, info.depth);
    const bool consistent = geometry && info.stride > 0 &&
                            int64_t(info.stride) * 8 >= int64_t(info.width) * info.depth &&
                            uint64_t(info.stride) * uint64_t(info.height) == info.pixels.size();
    if (!consistent)
        throw CliError(kExitAudit, "host: the result picture has an unusable layout (" +
                                       std::to_string(info.width) + " x " +
                                       std::to_string(info.height) + ", " +
                                       std::to_string(info.depth) + " bits, stride " +
                                       std::to_string(info.stride) + ")");
    Dib dib;
    dib.width = info.width;
    dib.height = info.height;
    dib.depth = info.depth;
    dib.bottomUp = info.bottomUp;
    dib.stride = info.stride;
    dib.pixels = std::move(info.pixels);
    std::copy(std::begin(info.colorTable), std::end(info.colorTable), dib.colorTable.begin());
    return dib;
}

}  // namespace vok::cli
