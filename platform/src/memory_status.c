/* GlobalMemoryStatus and GlobalMemoryStatusEx from the running system.
 *
 * Physical memory is sysinfo's total and the kernel's MemAvailable estimate
 * (free plus reclaimable cache; free plus buffers when the kernel gives no
 * estimate). The page-file figures are the commit limit as Win32 counts it,
 * physical memory plus swap. The virtual figures describe this process's
 * user address space: its size, and that size less what is mapped now. */
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "vok/win32.h"

/* Reads a small /proc file whole into `text` (NUL-terminated); FALSE when it
 * cannot be read. */
static BOOL read_small_file(const char *path, char *text, size_t capacity) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return FALSE;
    }
    size_t length = 0;
    while (length + 1 < capacity) {
        ssize_t got = read(fd, text + length, capacity - 1 - length);
        if (got <= 0) {
            break;
        }
        length += (size_t)got;
    }
    close(fd);
    text[length] = '\0';
    return length > 0;
}

/* The MemAvailable line of /proc/meminfo in bytes, or 0 without one. */
static uint64_t available_estimate(void) {
    char text[8192];
    if (!read_small_file("/proc/meminfo", text, sizeof text)) {
        return 0;
    }
    const char *line = strstr(text, "MemAvailable:");
    if (line == NULL) {
        return 0;
    }
    unsigned long long kibibytes = strtoull(line + strlen("MemAvailable:"), NULL, 10);
    return kibibytes <= UINT64_MAX / 1024u ? (uint64_t)kibibytes * 1024u : UINT64_MAX;
}

/* Bytes of this process's mappings (the first field of /proc/self/statm is
 * the size in pages), or 0 when unknown. */
static uint64_t mapped_bytes(void) {
    char text[256];
    long page = sysconf(_SC_PAGESIZE);
    if (page <= 0 || !read_small_file("/proc/self/statm", text, sizeof text)) {
        return 0;
    }
    unsigned long long pages = strtoull(text, NULL, 10);
    return pages <= UINT64_MAX / (uint64_t)page ? (uint64_t)pages * (uint64_t)page : UINT64_MAX;
}

/* The size of the user part of the address space when no limit is set. A
 * 32-bit process has 4 GiB under a 64-bit kernel and 3 GiB under a 32-bit
 * one. */
static uint64_t user_address_space(void) {
#if UINTPTR_MAX > 0xFFFFFFFFu
#if defined(__aarch64__)
    return (uint64_t)1 << 48; /* 256 TiB with 48-bit virtual addresses */
#else
    return (uint64_t)1 << 47; /* 128 TiB, as on x86-64 */
#endif
#else
    struct utsname system;
    if (uname(&system) == 0 && strstr(system.machine, "64") != NULL) {
        return (uint64_t)1 << 32;
    }
    return (uint64_t)3 << 30;
#endif
}

static uint64_t total_virtual(void) {
    uint64_t size = user_address_space();
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        (uint64_t)limit.rlim_cur < size) {
        size = (uint64_t)limit.rlim_cur;
    }
    return size;
}

static uint64_t scaled(unsigned long count, unsigned int unit) {
    uint64_t factor = unit != 0 ? unit : 1;
    return (uint64_t)count <= UINT64_MAX / factor ? (uint64_t)count * factor : UINT64_MAX;
}

static uint64_t sum(uint64_t a, uint64_t b) { return a <= UINT64_MAX - b ? a + b : UINT64_MAX; }

/* Fills every field but dwLength. */
static void collect(MEMORYSTATUSEX *status) {
    struct sysinfo system;
    if (sysinfo(&system) != 0) {
        memset(&system, 0, sizeof system);
    }
    uint64_t total_physical = scaled(system.totalram, system.mem_unit);
    uint64_t available = available_estimate();
    if (available == 0) {
        available =
            sum(scaled(system.freeram, system.mem_unit), scaled(system.bufferram, system.mem_unit));
    }
    if (available > total_physical) {
        available = total_physical;
    }
    /* The percentage of physical memory in use, truncated. */
    status->dwMemoryLoad =
        total_physical > 0
            ? (DWORD)((double)(total_physical - available) * 100.0 / (double)total_physical)
            : 0;
    status->ullTotalPhys = total_physical;
    status->ullAvailPhys = available;
    status->ullTotalPageFile = sum(total_physical, scaled(system.totalswap, system.mem_unit));
    status->ullAvailPageFile = sum(available, scaled(system.freeswap, system.mem_unit));
    uint64_t virtual_size = total_virtual();
    uint64_t mapped = mapped_bytes();
    status->ullTotalVirtual = virtual_size;
    status->ullAvailVirtual = mapped < virtual_size ? virtual_size - mapped : 0;
    status->ullAvailExtendedVirtual = 0;
}

/* 32-bit builds cannot hold counts of 4 GiB and more; they read as the
 * largest SIZE_T, as Win32 reports them. */
static SIZE_T clamp(uint64_t value) { return value <= SIZE_MAX ? (SIZE_T)value : SIZE_MAX; }

void WINAPI GlobalMemoryStatus(MEMORYSTATUS *status) {
    if (status == NULL) {
        return;
    }
    MEMORYSTATUSEX full;
    collect(&full);
    status->dwLength = sizeof(MEMORYSTATUS);
    status->dwMemoryLoad = full.dwMemoryLoad;
    status->dwTotalPhys = clamp(full.ullTotalPhys);
    status->dwAvailPhys = clamp(full.ullAvailPhys);
    status->dwTotalPageFile = clamp(full.ullTotalPageFile);
    status->dwAvailPageFile = clamp(full.ullAvailPageFile);
    status->dwTotalVirtual = clamp(full.ullTotalVirtual);
    status->dwAvailVirtual = clamp(full.ullAvailVirtual);
}

BOOL WINAPI GlobalMemoryStatusEx(MEMORYSTATUSEX *status) {
    if (status == NULL || status->dwLength != sizeof(MEMORYSTATUSEX)) {
        return FALSE;
    }
    collect(status);
    return TRUE;
}
