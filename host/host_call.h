#pragma once

namespace tolvy::host {

/// The kind of host call that failed, for a host's map from its system's error codes to DOS
/// errors: some errors mean something else for one kind of call. directoryLookup is looking
/// through a directory on the way to a file; start is starting a program; lock is taking the
/// record lock on the current directory's lock file.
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
  start,
  lock
};

}  // namespace tolvy::host
