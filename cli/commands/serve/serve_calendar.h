// The live calendar page of vok serve: /calendar and its requests under
// /api/calendar/.
#pragma once

#include "serve_context.h"

namespace httplib {
class Server;
}

namespace vok::cli {

// Adds the calendar page's routes. Each handler takes context.hostMutex for
// as long as it uses the host.
void AddCalendarRoutes(httplib::Server &server, ServeContext &context);

}  // namespace vok::cli
