// Registration of QelUsernamePlugin: six long-form method records, flags 4,
// in this order, for every host version.
#include <iterator>

#include "functions.h"
#include "vok/frame/host_services.h"
#include "vok/frame/plugin_content.h"

namespace vok::frame {
const int32_t kAnnouncedInterfaceVersion = 8;
}

namespace vok::sysinfo {
namespace {

constexpr uint32_t kMethodFlags = 4;

template <typename Fn>
void *Entry(Fn fn) {
    return reinterpret_cast<void *>(fn);
}

LongMethodDefinition g_methods[] = {
    // function, setter, declaration, flags
    {Entry(&PhysicalRAMQel), nullptr, "PhysicalRAMQel as double", kMethodFlags},
    {Entry(&LogicalRAMQel), nullptr, "LogicalRAMQel as double", kMethodFlags},
    {Entry(&UsernameQel), nullptr, "UsernameQel as string", kMethodFlags},
    {Entry(&ComputernameQel), nullptr, "ComputernameQel as string", kMethodFlags},
    {Entry(&OSVersionStrQel), nullptr, "OSVersionStrQel as string", kMethodFlags},
    {Entry(&OSNameQel), nullptr, "OSNameQel as string", kMethodFlags},
};

}  // namespace
}  // namespace vok::sysinfo

namespace vok::frame {

void RegisterPluginContent() {
    for (LongMethodDefinition &method : sysinfo::g_methods) RegisterMethod(&method);
}

}  // namespace vok::frame
