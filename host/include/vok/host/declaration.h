// BASIC declarations as the plug-ins register them, for example
// "Blend(src as Picture,opacity as Double) as Picture" or "UsernameQel as string".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vok::host {

struct Parameter {
    std::string name;
    std::string type;
};

struct Declaration {
    std::string name;
    std::vector<Parameter> parameters;
    std::string returnType;  // empty: no result
};

// Parses a declaration; nullopt when it is malformed.
std::optional<Declaration> ParseDeclaration(const std::string &text);

}  // namespace vok::host
