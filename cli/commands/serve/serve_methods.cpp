#include "serve_methods.h"

#include <httplib.h>

namespace vok::cli {

void AddMethodRoutes(httplib::Server &server, ServeContext &context) {
    (void)server;
    (void)context;
}

}  // namespace vok::cli
