#pragma once

#include "host/dos_error.h"
#include "host/host_call.h"

namespace tolvy::host {

/// The DOS error for a failed host call's errno. On a write, a full disk or a file-size
/// limit gives none: that write is short, not failed.
DosError dosErrorFromErrno(int error, HostCall call);

}  // namespace tolvy::host
