// The HostResolver handed to every plug-in: service names to entry points,
// with the configured services missing.
#include "service_table.h"
#include "state.h"

namespace vok::host {

namespace {
// Gathers the services of all parts into one table, built on the first lookup and shared by every
// host in the process. Host::Resolve counts a request, applies the current host's configuration
// and only then consults the table.
const ServiceTable &Services() {
    static const ServiceTable table = [] {
        ServiceTable t;
        AddRegistrationServices(t);
        AddObjectServices(t);
        AddStringServices(t);
        AddDateServices(t);
        AddPictureServices(t);
        AddGraphicsServices(t);
        AddControlServices(t);
        return t;
    }();
    return table;
}
}  // namespace

// Ignores the configuration and counts nothing, unlike Host::Resolve.
void *LookUpServiceEntry(const std::string &name) {
    auto it = Services().find(name);
    return it == Services().end() ? nullptr : it->second;
}

void *Host::Resolve(const char *serviceName) {
    Host *host = Current();
    if (host == nullptr || serviceName == nullptr) return nullptr;
    std::string name(serviceName);
    // Counted before the refusals below, so requests for missing services show up in LookupCount
    // too.
    ++host->state().lookupCounts[name];
    const HostConfig &config = host->config();
    if (config.missingServices.count(name) != 0) return nullptr;
    if (name == "REALGetRBVersion" && !config.offersGetRBVersion) return nullptr;
    return LookUpServiceEntry(name);
}

int Host::LookupCount(const std::string &serviceName) const {
    auto it = state_->lookupCounts.find(serviceName);
    return it == state_->lookupCounts.end() ? 0 : it->second;
}

}  // namespace vok::host
