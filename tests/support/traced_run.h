#pragma once

// Runs of tolvy under strace, which the end-to-end tests use to fail a chosen system call.
// POSIX only.

#include <string>
#include <vector>

namespace tolvy::testing {

/// The tests' environment for a traced run: no COMSPEC or NO87, and no leak check, which
/// cannot run under a tracer and would fail a traced run that did nothing wrong.
std::vector<std::string> tracedEnvironment();

/// True when strace is installed and may trace here.
bool straceWorks();

}  // namespace tolvy::testing
