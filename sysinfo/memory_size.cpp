/*
 * Answers each memory total by trying the 64-bit query first and falling back to the 32-bit one
 * when it is absent or reports failure. The pair of queries travels as an argument, so the choice
 * between them is made anew on every call and nothing is kept between calls.
 */
#include "memory_size.h"

namespace vok::sysinfo {
namespace {

// Fills `full` by the 64-bit query; false when there is none or it failed.
bool QueryFull(const MemoryQueries &queries, MEMORYSTATUSEX &full) {
    if (queries.statusEx == nullptr) return false;
    // Zeroing comes first because it also clears dwLength, which the query requires to hold the
    // record's size.
    full = MEMORYSTATUSEX{};
    full.dwLength = sizeof full;
    return queries.statusEx(&full) != FALSE;
}

MEMORYSTATUS QueryShort(const MemoryQueries &queries) {
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    // This query returns nothing, so a failure cannot be seen here; the zeroed record makes a
    // count it leaves unwritten read as 0.
    queries.status(&status);
    return status;
}

}  // namespace

MemoryQueries SystemMemoryQueries() {
#ifdef _WIN32
    MemoryStatusExQuery statusEx = nullptr;
    // GetModuleHandleA adds no reference to the module, so there is nothing to free.
    if (HMODULE kernel = GetModuleHandleA("kernel32.dll")) {
        // Through the generic function type, which converts to any other.
        auto found = reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GlobalMemoryStatusEx"));
        statusEx = reinterpret_cast<MemoryStatusExQuery>(found);
    }
    // When the lookup found nothing, statusEx is still null, which QueryFull reads as the sign to
    // fall back.
    return {statusEx, &GlobalMemoryStatus};
#else
    return {&GlobalMemoryStatusEx, &GlobalMemoryStatus};
#endif
}

double TotalPhysicalBytes(const MEMORYSTATUSEX &status) {
    // A double holds whole numbers exactly up to 2^53, so totals up to 8 PiB lose nothing.
    return static_cast<double>(status.ullTotalPhys);
}
double TotalVirtualBytes(const MEMORYSTATUSEX &status) {
    return static_cast<double>(status.ullTotalVirtual);
}
// SIZE_T is unsigned, so the conversion zero-extends.
double TotalPhysicalBytes(const MEMORYSTATUS &status) {
    return static_cast<double>(status.dwTotalPhys);
}
double TotalVirtualBytes(const MEMORYSTATUS &status) {
    return static_cast<double>(status.dwTotalVirtual);
}

double PhysicalMemoryBytes(const MemoryQueries &queries) {
    MEMORYSTATUSEX full;
    if (QueryFull(queries, full)) return TotalPhysicalBytes(full);
    return TotalPhysicalBytes(QueryShort(queries));
}

double VirtualMemoryBytes(const MemoryQueries &queries) {
    MEMORYSTATUSEX full;
    if (QueryFull(queries, full)) return TotalVirtualBytes(full);
    return TotalVirtualBytes(QueryShort(queries));
}

}  // namespace vok::sysinfo
