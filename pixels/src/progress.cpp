/*
 * Turns a host object into a progress callback and calls it; without a handler the sink stays at
 * its defaults.
 */
#include "vok/pixels/progress.h"

#include "vok/frame/host_services.h"

namespace vok::pixels {

ProgressSink ResolveProgressSink(VokObject handler) {
    ProgressSink sink;
    if (handler == nullptr) return sink;
    sink.onProgress = reinterpret_cast<OnProgressFn>(
        frame::InterfaceRoutine(handler, "IProgressHandler", "OnProgress"));
    // Without the routine the handler is dropped too.
    sink.handler = sink.onProgress != nullptr ? handler : nullptr;
    return sink;
}

void ReportProgress(const ProgressSink &sink, int32_t value, int32_t total) {
    if (!sink.empty()) sink.onProgress(sink.handler, value, total);
}

}  // namespace vok::pixels
