// The method page of vok serve: /methods and its requests under
// /api/methods/.
#pragma once

#include "serve_context.h"

namespace httplib {
class Server;
}

namespace vok::cli {

// Adds the method page's routes. Each handler takes context.hostMutex for as
// long as it uses the host.
void AddMethodRoutes(httplib::Server &server, ServeContext &context);

}  // namespace vok::cli
