#pragma once

#include "host/host.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_system.h"
#include "tests/support/fake_terminal.h"

namespace tolvy::testing {

/// The shared fake: in-memory files, a recording terminal and keyboard, a scripted process.
struct FakeHost {
  FakeFiles files;
  FakeTerminal terminal;
  FakeSystem system;
  host::Host host() {
    return host::Host{.files = files,
                      .directory = files,
                      .terminal = terminal,
                      .keyboard = terminal,
                      .system = system};
  }
};

}  // namespace tolvy::testing
