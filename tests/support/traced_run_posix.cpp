/*
 * Builds the environment for runs under strace and probes whether strace can run here, by tracing
 * a trivial command with that same environment.
 */
#include "tests/support/traced_run.h"

#include <stdexcept>

#include "tests/support/binary_run.h"

namespace tolvy::testing {

std::vector<std::string> tracedEnvironment() {
  std::vector<std::string> environment =
      currentEnvironmentWithout({"COMSPEC", "NO87", "ASAN_OPTIONS"});
  // The inherited ASAN_OPTIONS was dropped above, so this entry is the only one.
  environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  return environment;
}

bool straceWorks() {
  try {
    return runBinary("strace", "/",
                     {.arguments = {"-o", "/dev/null", "true"}, .environment = tracedEnvironment()})
               .exitCode == 0;
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace tolvy::testing
