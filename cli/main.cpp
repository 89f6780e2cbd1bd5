// vok: the Vok plug-in suite's command line. Dispatches to the commands and
// turns every error into one line on stderr and an exit code.
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "calendar_command.h"
#include "call_command.h"
#include "cli_error.h"
#include "command_line.h"
#include "demo_command.h"
#include "help_text.h"
#include "list_command.h"
#include "serve_command.h"

namespace {

int Run(const std::vector<std::string> &arguments) {
    using namespace vok::cli;
    Options options = ParseCommandLine(arguments);
    if (options.help || options.command == "help") {
        std::cout << kHelpText;
        return kExitSuccess;
    }
    if (options.command.empty()) {
        std::cerr << kHelpText;
        return kExitUsage;
    }
    if (options.command == "list") return RunList(options, std::cout);
    if (options.command == "call") return RunCall(options, std::cout, std::cerr);
    if (options.command == "calendar") return RunCalendar(options, std::cout, std::cerr);
    if (options.command == "demo") return RunDemo(options, std::cout, std::cerr);
    if (options.command == "serve") return RunServe(options, std::cout, std::cerr);
    throw UsageError("unknown command " + options.command + " (see vok --help)");
}

}  // namespace

int main(int argc, char **argv) {
    // A reader that goes away (vok call ... -o - | head -c 10) makes writing
    // fail with a message naming stdout instead of killing vok silently.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const vok::cli::CliError &error) {
        std::cout.flush();
        std::cerr << "vok: " << error.what() << "\n";
        return error.exitCode();
    } catch (const std::exception &error) {
        std::cout.flush();
        std::cerr << "vok: internal error: " << error.what() << "\n";
        return vok::cli::kExitAudit;
    }
}
