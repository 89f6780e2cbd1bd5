// The pages, scripts and styles of vok serve, compiled into the program from
// cli/web/ so that the command needs no folder of its own at run time.
#pragma once

#include <optional>
#include <string_view>

namespace vok::cli {

struct WebAsset {
    std::string_view bytes;
    std::string_view contentType;  // from the file name's extension
};

// The file cli/web/NAME ("calendar.js"), or nothing when there is none. Only
// compiled-in names are found: a request's path never reaches the disk here.
std::optional<WebAsset> FindWebAsset(std::string_view name);

}  // namespace vok::cli
