/*
 * Gives the POSIX answer, a constant that asks nothing of the system.
 */
#include "tests/host/native_host_facts.h"

namespace tolvy::testing {

bool nativeHostSharesWithReadersOnly() {
  return false;
}

}  // namespace tolvy::testing
