// Running the built vok with its standard input read from a file and its
// standard output kept as bytes, as a shell pipeline would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vok::test {

struct PipeResult {
    int exitCode = -1;
    std::vector<uint8_t> out;  // everything vok wrote on standard output
    std::string err;
};

// Runs the vok built beside the test executable with `arguments`, standard
// input read from `inputPath` ("/dev/null" for none) and standard output
// written to `outputPath` (empty: captured in PipeResult::out).
PipeResult RunVokPiped(const std::vector<std::string> &arguments, const std::string &inputPath,
                       const std::string &outputPath = "");

}  // namespace vok::test
