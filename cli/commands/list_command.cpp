/*
 * Prints what each plug-in registered by walking the host's registration log, which gives the
 * order of the listing. A log entry holds only a kind and a text; for interfaces, classes and
 * controls the text is a name, and the helpers look up the details in the host's own lists.
 * RunList starts a host, formats the listing and writes it out in one piece.
 */
#include "list_command.h"

#include "cli_error.h"
#include "host_session.h"
#include "text_values.h"

namespace vok::cli {

namespace {

void AppendInterface(std::string &text, const host::Host &host, const std::string &plugin,
                     const std::string &name) {
    text += "  interface " + name + "\n";
    // The match is on plug-in and name together, so an equal name registered by another plug-in
    // does not lend its methods. Without a match only the heading line is printed.
    for (const auto &registered : host.interfaces()) {
        if (registered.plugin != plugin || registered.name != name) continue;
        for (const auto &method : registered.methodDeclarations)
            text += "    method " + method + "\n";
        return;
    }
}

void AppendClass(std::string &text, const host::Host &host, const std::string &plugin,
                 const std::string &kind, const std::string &name) {
    text += "  " + kind + " " + name + "\n";
    for (const auto &registered : host.classes()) {
        if (registered.plugin != plugin || registered.name != name) continue;
        for (const auto &property : registered.properties) {
            text += "    property " + property.name + " as " + property.type;
            // Named values, as the design environment offers them: 0 = first label.
            const PropertyDefinition *d = property.definition;
            // The definition and its labels may be absent, and then no list is printed. Labels
            // None and Bold would give "(0 None, 1 Bold)".
            if (d != nullptr && d->labelCount > 0 && d->labels != nullptr) {
                text += " (";
                for (int32_t k = 0; k < d->labelCount; ++k) {
                    if (k > 0) text += ", ";
                    // A null label prints as its number alone, because appending a null char
                    // pointer to a std::string is undefined.
                    text += std::to_string(k) + " " + (d->labels[k] ? d->labels[k] : "");
                }
                text += ")";
            }
            text += "\n";
        }
        for (const auto &method : registered.methods)
            text += "    method " + method.declarationText + "\n";
        for (const auto &event : registered.events)
            text += "    event " + event.declarationText + "\n";
        return;
    }
}

}  // namespace

std::string FormatPluginListing(const host::Host &host) {
    std::string text;
    for (const auto &plugin : host.plugins()) {
        text += plugin.name + " (" + plugin.path;
        // A negative version means that none was announced, so the phrase is left out; 0 is
        // printed.
        if (plugin.announcedVersion >= 0)
            text += ", plug-in interface version " + std::to_string(plugin.announcedVersion);
        text += ")\n";
        bool any = false;
        for (const auto &entry : host.registrationLog()) {
            if (entry.plugin != plugin.name) continue;
            any = true;
            if (entry.kind == "interface")
                AppendInterface(text, host, plugin.name, entry.text);
            else if (entry.kind == "class" || entry.kind == "control")
                AppendClass(text, host, plugin.name, entry.kind, entry.text);
            else
                text += "  " + entry.kind + " " + entry.text + "\n";
        }
        if (!any)
            text += "  (registers nothing at host version " + FormatVersion(host.config().version) +
                    ")\n";
    }
    return text;
}

int RunList(const Options &options, std::ostream &out) {
    // Checked before the host is started, so a wrong command line fails without that work.
    if (!options.positionals.empty()) throw UsageError("list takes no arguments");
    auto host = StartHost(options);
    out << FormatPluginListing(*host);
    return kExitSuccess;
}

}  // namespace vok::cli
