#pragma once

// What the tests need to start a Windows program with handles of their choosing (Windows
// only): the test runner and the launcher's board both start children this way.

#include <windows.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tolvy::testing {

/// Text of the ANSI code page, as the tests' paths and arguments are, made wide.
std::wstring wideText(std::string_view text);

/// A file opened for a child's standard handle, inheritable; throws std::runtime_error.
HANDLE inheritableFile(const std::string& path, DWORD access, DWORD disposition);

/// The entries as CreateProcessW takes an environment.
std::wstring environmentBlock(const std::vector<std::string>& entries);

/// Held while a child is started with inheritable handles: handles meant for one child are
/// inheritable only then, so that children started at the same time never hold each other's.
std::mutex& childStartLock();

}  // namespace tolvy::testing
