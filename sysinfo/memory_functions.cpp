// PhysicalRAMQel and LogicalRAMQel: the true totals, also past 4 GiB.
#include "functions.h"
#include "memory_size.h"

namespace vok::sysinfo {

double PhysicalRAMQel() { return PhysicalMemoryBytes(SystemMemoryQueries()); }

double LogicalRAMQel() { return VirtualMemoryBytes(SystemMemoryQueries()); }

}  // namespace vok::sysinfo
