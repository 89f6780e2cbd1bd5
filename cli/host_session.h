// Starting the host that a command works in, with every plug-in of a folder.
#pragma once

#include <memory>
#include <string>

#include "command_line.h"
#include "vok/host/host.h"

namespace vok::cli {

// The folder of the built plug-ins: <folder of this executable>/../plugins.
std::string DefaultPluginFolder();

// A host reporting `options.hostVersion`, with every plug-in of
// `options.pluginFolder` (or the default folder) loaded. Throws CliError when
// the folder cannot be read, holds no plug-in, or a plug-in fails to load.
std::unique_ptr<host::Host> StartHost(const Options &options);

// The plug-in folder that StartHost uses for these options.
std::string PluginFolderFor(const Options &options);

}  // namespace vok::cli
