/*
 * Converts text, opens inheritable files and lays out environment blocks for starting child
 * processes, with one lock shared by the callers that start them.
 */
#include "tests/support/windows_process.h"

#include <stdexcept>

namespace tolvy::testing {

std::wstring wideText(std::string_view text) {
  // The conversion call treats a length of 0 as an error, so empty text never reaches it.
  // Otherwise the first call measures and the second fills.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::wstring result(
      static_cast<std::size_t>(::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0)),
      L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, result.data(),
                        static_cast<int>(result.size()));
  return result;
}

HANDLE inheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE handle = ::CreateFileW(wideText(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open " + path + ": error " + std::to_string(::GetLastError()));
  }
  return handle;
}

std::wstring environmentBlock(const std::vector<std::string>& entries) {
  std::wstring block;
  for (const std::string& entry : entries) {
    block += wideText(entry);
    block += L'\0';
  }
  // A further NUL ends the block: "A=1" and "B=2" become A=1 NUL B=2 NUL NUL.
  block += L'\0';
  return block;
}

std::mutex& childStartLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace tolvy::testing
