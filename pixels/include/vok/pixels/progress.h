// Progress reports to an optional IProgressHandler, and the row walk that
// reports after every 20th row.
#pragma once

#include <cstdint>

#include "vok/plugin_abi.h"

namespace vok::pixels {

// The handler's OnProgress entry point and the handler it is called with. An
// empty sink (null entry point) reports nothing. Holds no reference.
struct ProgressSink {
    OnProgressFn onProgress = nullptr;
    VokObject handler = nullptr;

    bool empty() const { return onProgress == nullptr; }
};

// Rows between two reports of the row walk: rows 0, 20, 40, ...
constexpr int32_t kProgressRowInterval = 20;

// An empty sink for a nil handler; otherwise the handler with
// GetInterfaceRoutine (handler, "IProgressHandler", "OnProgress"), which is
// null (an empty sink) when the host lacks the service or the object does not
// implement the interface.
ProgressSink ResolveProgressSink(VokObject handler);

// OnProgress (handler, value, total) unless the sink is empty.
void ReportProgress(const ProgressSink &sink, int32_t value, int32_t total);

// The row-walk report: (row, total) after a row whose index is a multiple of 20.
inline void ReportRowProgress(const ProgressSink &sink, int32_t row, int32_t total) {
    if (row % kProgressRowInterval == 0) ReportProgress(sink, row, total);
}

// Calls processRow(r) for every stored row r from 0 to rowCount - 1 and
// reports (r, total) after each row whose index is a multiple of 20. The
// closing (total, total) is the finisher's.
template <typename ProcessRow>
void WalkRows(int32_t rowCount, const ProgressSink &sink, int32_t total, ProcessRow &&processRow) {
    for (int32_t r = 0; r < rowCount; ++r) {
        processRow(r);
        ReportRowProgress(sink, r, total);
    }
}

}  // namespace vok::pixels
