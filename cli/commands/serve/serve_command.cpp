#include "serve_command.h"

#include <httplib.h>

#include "cli_error.h"
#include "serve_calendar.h"
#include "serve_context.h"
#include "serve_methods.h"
#include "web_assets.h"

namespace vok::cli {

int RunServe(const Options &options, std::ostream &out, std::ostream &err) {
    (void)options;
    (void)out;
    (void)err;
    throw UsageError("vok serve is not built yet");
}

}  // namespace vok::cli
