// The files vok serve hands out: its compiled-in pages (index, styles,
// scripts) and the gallery folder, where no request path reaches a file
// outside the folder.
#pragma once

#include <filesystem>
#include <string>

#include "serve_context.h"

namespace httplib {
class Server;
}

namespace vok::cli {

// The regular file that `requestPath` (a path below the served folder, as
// the URL gives it after percent-decoding, e.g. "calendar/a.png") names
// inside `root`. Throws RequestError: 400 for a path with a ".." part, an
// absolute path, a backslash or a NUL byte; 404 when there is no such
// regular file or when, symbolic links followed, it lies outside `root`
// (compared as canonical paths). An empty path names root/index.html.
std::filesystem::path ServedFile(const std::filesystem::path &root, const std::string &requestPath);

// GET / (the index page), /style.css, /static/NAME (every compiled-in file),
// /gallery/... (the gallery folder) and /gallery (a redirect to /gallery/).
void AddFileRoutes(httplib::Server &server, ServeContext &context);

}  // namespace vok::cli
