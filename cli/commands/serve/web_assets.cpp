/*
 * Looks up a web file by exact, case-sensitive name in a table compiled into the program, and
 * returns a view of the table's own bytes, not a copy, with a content type derived from the name.
 */
#include "web_assets.h"

#include <cstring>

#include "web_asset_table.h"

namespace vok::cli {

namespace {

std::string_view ContentTypeOf(std::string_view name) {
    struct Kind {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr Kind kKinds[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},   {".png", "image/png"},
        {".svg", "image/svg+xml"},             {".json", "application/json"},
    };
    for (const Kind &kind : kKinds) {
        // The length test must come first: for a name shorter than the extension, the subtraction
        // would wrap around.
        if (name.size() >= kind.extension.size() &&
            name.substr(name.size() - kind.extension.size()) == kind.extension) {
            return kind.type;
        }
    }
    return "application/octet-stream";
}

}  // namespace

std::optional<WebAsset> FindWebAsset(std::string_view name) {
    for (const EmbeddedFile &file : kEmbeddedWebFiles) {
        // An entry with null bytes is passed over even if its name matches, so the caller gets
        // nothing for it.
        if (file.bytes != nullptr && name == file.name) {
            return WebAsset{std::string_view(reinterpret_cast<const char *>(file.bytes), file.size),
                            ContentTypeOf(name)};
        }
    }
    return std::nullopt;
}

}  // namespace vok::cli
