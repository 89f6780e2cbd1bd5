// The text of vok --help.
#pragma once

namespace vok::cli {

extern const char kHelpText[];

}  // namespace vok::cli
