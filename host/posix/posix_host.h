#pragma once

#include "host/host.h"
#include "host/posix/posix_files.h"
#include "host/posix/posix_system.h"
#include "host/posix/posix_terminal.h"

namespace tolvy::host {

/// The real host, built once by the entry point.
class PosixHost {
 public:
  Host host() { return Host{files_, files_, terminal_, terminal_, system_}; }

 private:
  PosixSystem system_;
  PosixFiles files_;
  PosixTerminal terminal_;
};

}  // namespace tolvy::host
