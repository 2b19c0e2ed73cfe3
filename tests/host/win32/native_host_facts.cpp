/*
 * Tells the host tests that on Windows a writer's file admits only readers.
 */
#include "tests/host/native_host_facts.h"

namespace tolvy::testing {

bool nativeHostSharesWithReadersOnly() {
  return true;
}

}  // namespace tolvy::testing
