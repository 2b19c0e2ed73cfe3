#pragma once

#include "host/dos_error.h"

namespace tolvy::host {

/// The host call that failed; some errors mean something else for one kind of call.
/// directoryLookup is looking for a directory on the way to a file; start is starting a
/// program.
enum class HostCall {
  open,
  create,
  read,
  write,
  seek,
  close,
  remove,
  rename,
  directoryLookup,
  start
};

/// The DOS error for a failed host call's errno. On a write, a full disk or a file-size
/// limit gives none: that write is short, not failed.
DosError dosErrorFromErrno(int error, HostCall call);

}  // namespace tolvy::host
