/*
 * Creates the POSIX services behind NativeHost and hands them out as a Host, with files and
 * terminal each filling two roles.
 */
#include "host/native_host.h"

#include "host/posix/posix_files.h"
#include "host/posix/posix_system.h"
#include "host/posix/posix_terminal.h"
#include "text/command_tail.h"

namespace tolvy::host {

struct NativeHost::Services {
  PosixSystem system;
  PosixFiles files;
  PosixTerminal terminal;
};

NativeHost::NativeHost() : services_(std::make_unique<Services>()) {}
// Defined here, where Services is complete, because unique_ptr needs the full type to delete it.
NativeHost::~NativeHost() = default;

Host NativeHost::host() {
  return Host{.files = services_->files,
              .directory = services_->files,
              .terminal = services_->terminal,
              .keyboard = services_->terminal,
              .system = services_->system};
}

std::string nativeCommandTail(int argc, const char* const* argv) {
  return text::commandTail(argc, argv);
}

}  // namespace tolvy::host
