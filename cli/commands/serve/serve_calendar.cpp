#include "serve_calendar.h"

#include <httplib.h>

namespace vok::cli {

void AddCalendarRoutes(httplib::Server &server, ServeContext &context) {
    (void)server;
    (void)context;
}

}  // namespace vok::cli
