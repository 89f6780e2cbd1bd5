#include "vok/pixels/progress_interface.h"

namespace vok::pixels {
namespace {
// The implementing class supplies the entry point: none here.
MethodDefinition g_progressHandlerMethods[] = {
    {nullptr, nullptr, "OnProgress(value as Integer,total as Integer)"},
};
}  // namespace

InterfaceDefinition g_progressHandlerInterface = {
    5, "IProgressHandler", g_progressHandlerMethods,
    static_cast<int32_t>(sizeof g_progressHandlerMethods / sizeof g_progressHandlerMethods[0])};

}  // namespace vok::pixels
