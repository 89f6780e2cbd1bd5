#include "host_string.h"

#include <cstring>

#include "vok/frame/host_services.h"

namespace vok::sysinfo {

VokString BuildHostString(const char *text, int32_t length, uint32_t encoding) {
    if (text == nullptr || length <= 0) return nullptr;
    VokString built = frame::BuildString(text, length);
    if (built != nullptr) frame::SetStringEncoding(built, encoding);
    return built;
}

VokString BuildHostStringTerminated(const char *text, uint32_t encoding) {
    if (text == nullptr) return nullptr;
    size_t length = std::strlen(text);
    // A text longer than an Integer can count is not one the host can take.
    if (length > static_cast<size_t>(INT32_MAX)) return nullptr;
    return BuildHostString(text, static_cast<int32_t>(length), encoding);
}

}  // namespace vok::sysinfo
