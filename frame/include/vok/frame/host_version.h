// The host's version and the object layout that follows from it.
#pragma once

#include <cstdint>

namespace vok::frame {

// The host's version from REALGetRBVersion; 0.0 when the host lacks it.
double HostVersion();

// Byte distance from an object handle to its class data for a host version:
// 28 when 5.0 < version < 5.5, else 24.
int32_t ObjectDataOffsetFor(double hostVersion);

// The ObjectDataOffset fixed at registration (24 until set).
int32_t ObjectDataOffset();
void SetObjectDataOffset(double hostVersion);

}  // namespace vok::frame
