// Total physical memory and total virtual address space in bytes, from the
// 64-bit memory query where the system has it and the 32-bit one otherwise,
// with the queries passed in so a test can hand in its own.
#pragma once

#include "vok/win32.h"

namespace vok::sysinfo {

typedef BOOL(WINAPI *MemoryStatusExQuery)(MEMORYSTATUSEX *status);
typedef void(WINAPI *MemoryStatusQuery)(MEMORYSTATUS *status);

struct MemoryQueries {
    MemoryStatusExQuery statusEx;  // null where the system lacks it
    MemoryStatusQuery status;      // never null
};

// The system's own queries: GlobalMemoryStatusEx when the system offers it
// (looked up at run time on Windows, so the library still loads where only
// GlobalMemoryStatus exists), and GlobalMemoryStatus.
MemoryQueries SystemMemoryQueries();

// Counts from each record. A 32-bit record's count is zero-extended: all
// 32 bits set give 2^32 - 1, never a negative number.
double TotalPhysicalBytes(const MEMORYSTATUSEX &status);
double TotalVirtualBytes(const MEMORYSTATUSEX &status);
double TotalPhysicalBytes(const MEMORYSTATUS &status);
double TotalVirtualBytes(const MEMORYSTATUS &status);

// One query: the 64-bit one when present and answering, else the 32-bit one
// (whose counts stop at 4 GiB - 1 on 32-bit systems).
double PhysicalMemoryBytes(const MemoryQueries &queries);
double VirtualMemoryBytes(const MemoryQueries &queries);

}  // namespace vok::sysinfo
