#include "host/native_host.h"

#include <windows.h>

#include "host/win32/win32_console.h"
#include "host/win32/win32_files.h"
#include "host/win32/win32_system.h"

namespace tolvy::host {

struct NativeHost::Services {
  Win32System system;
  Win32Files files;
  Win32Console console;
};

NativeHost::NativeHost() : services_(std::make_unique<Services>()) {}
NativeHost::~NativeHost() = default;

Host NativeHost::host() {
  return Host{.files = services_->files,
              .directory = services_->files,
              .terminal = services_->console,
              .keyboard = services_->console,
              .system = services_->system};
}

// DOS hands a program its command line as typed, not split into arguments and joined again.
std::string nativeCommandTail(int, const char* const*) {
  return commandTailOf(::GetCommandLineW());
}

}  // namespace tolvy::host
