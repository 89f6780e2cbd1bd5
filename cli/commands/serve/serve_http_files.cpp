/*
 * Answers GET requests for compiled-in pages and for files of the gallery folder. Asset routes
 * look a name up with FindWebAsset, while gallery routes pass the rest of the URL through
 * ServedFile, which yields a canonical path inside the folder or throws. Guarded turns those
 * throws into JSON error answers. The host is not used here, so no route takes the context's
 * hostMutex.
 */
#include "serve_http_files.h"

#include <httplib.h>

#include <fstream>
#include <iterator>

#include "serve_http.h"
#include "web_assets.h"

namespace vok::cli {

namespace {

// Content types of the files vok demo writes.
std::string GalleryContentType(const std::filesystem::path &file) {
    const std::string extension = file.extension().string();
    if (extension == ".html") return "text/html; charset=utf-8";
    if (extension == ".png") return "image/png";
    if (extension == ".bmp") return "image/bmp";
    if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
    if (extension == ".css") return "text/css; charset=utf-8";
    if (extension == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

// Whether `inner` is `outer` or lies below it; both canonical.
bool Within(const std::filesystem::path &outer, const std::filesystem::path &inner) {
    // Compares whole path components, not characters: /a/gallery2 is not within /a/gallery,
    // although the text begins the same.
    auto o = outer.begin(), i = inner.begin();
    for (; o != outer.end(); ++o, ++i)
        if (i == inner.end() || *o != *i) return false;
    return true;
}

void SendAsset(httplib::Response &response, const std::string &name) {
    auto asset = FindWebAsset(name);
    if (!asset) throw RequestError(404, "no such file: " + name);
    response.set_content(std::string(asset->bytes), std::string(asset->contentType).c_str());
}

}  // namespace

std::filesystem::path ServedFile(const std::filesystem::path &root,
                                 const std::string &requestPath) {
    // A backslash separates folders on Windows but is an ordinary character elsewhere, so refusing
    // it gives a path one meaning on each platform.
    if (requestPath.find('\0') != std::string::npos || requestPath.find('\\') != std::string::npos)
        throw RequestError(400, "bad path: backslashes and NUL bytes are not taken");
    const std::filesystem::path relative(requestPath);
    // Joining a rooted path with operator/ would drop `base` altogether, and on Windows so would
    // one naming another drive, such as D:x.
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory() ||
        (!requestPath.empty() && requestPath[0] == '/'))
        throw RequestError(400, "bad path: absolute paths are not taken");
    for (const auto &part : relative)
        if (part == "..") throw RequestError(400, "bad path: \"..\" is not taken");
    std::error_code error;
    // Resolved too, because Within compares components: a link in the root's own path would
    // otherwise make every file seem to lie outside.
    const std::filesystem::path base = std::filesystem::canonical(root, error);
    if (error) throw RequestError(404, "the served folder is missing");
    std::filesystem::path wanted = base / relative;
    // "calendar/" becomes calendar/index.html, whereas "calendar" names the folder itself and ends
    // in the 404 below.
    if (requestPath.empty() || requestPath.back() == '/') wanted /= "index.html";
    // Follows symbolic links, which the check for ".." cannot see, and fails if the file does not
    // exist. Containment therefore has to be tested on this result, not on `wanted`.
    const std::filesystem::path real = std::filesystem::canonical(wanted, error);
    if (error || !Within(base, real) || !std::filesystem::is_regular_file(real, error))
        throw RequestError(404, "no such file: " + requestPath);
    return real;
}

void AddFileRoutes(httplib::Server &server, ServeContext &context) {
    server.Get("/", Guarded([](const httplib::Request &, httplib::Response &response) {
                   SendAsset(response, "index.html");
               }));
    server.Get("/style.css", Guarded([](const httplib::Request &, httplib::Response &response) {
                   SendAsset(response, "style.css");
               }));
    // The pattern has no slash, so a name cannot contain a folder.
    server.Get(R"(/static/([A-Za-z0-9_.-]+))",
               Guarded([](const httplib::Request &request, httplib::Response &response) {
                   SendAsset(response, request.matches[1]);
               }));
    // With the final slash, relative links in the gallery's index page resolve below /gallery/ and
    // not below /.
    server.Get("/gallery", [](const httplib::Request &, httplib::Response &response) {
        response.set_redirect("/gallery/");
    });
    // The folder is read on every request: the demo may be run again into it.
    const std::filesystem::path root = context.galleryFolder;
    // The handler holds its own copy of the folder's path, so galleryFolder must be set before
    // AddFileRoutes is called.
    server.Get(R"(/gallery/(.*))",
               Guarded([root](const httplib::Request &request, httplib::Response &response) {
                   const std::filesystem::path file = ServedFile(root, request.matches[1]);
                   std::ifstream in(file, std::ios::binary);
                   std::string bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
                   // A file that could not be opened has failbit set without eofbit, and is
                   // answered with 500 instead of an empty body.
                   if (!in.good() && !in.eof()) throw RequestError(500, "cannot read the file");
                   response.set_content(std::move(bytes), GalleryContentType(file).c_str());
               }));
}

}  // namespace vok::cli
