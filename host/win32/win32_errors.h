#pragma once

#include <cstdint>

#include "host/dos_error.h"
#include "host/host_call.h"

namespace tolvy::host {

/// The DOS error for a failed call's GetLastError value. Values 1 to 89 are DOS's own;
/// the rest are taken by meaning. On a write, a full disk or an exceeded quota gives none:
/// that write is short, not failed.
DosError dosErrorFromWin32(std::uint32_t error, HostCall call);

}  // namespace tolvy::host
