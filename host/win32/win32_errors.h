#pragma once

#include <cstdint>

#include "host/dos_error.h"

namespace tolvy::host {

/// The Windows call that failed; some errors mean something else for one kind of call.
/// directoryLookup is listing a directory on the way to a file; start is starting a
/// program.
enum class Win32Call {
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

/// The DOS error for a failed call's GetLastError value. Values 1 to 89 are DOS's own;
/// the rest are taken by meaning. On a write, a full disk or an exceeded quota gives none:
/// that write is short, not failed.
DosError dosErrorFromWin32(std::uint32_t error, Win32Call call);

}  // namespace tolvy::host
