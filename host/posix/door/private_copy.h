#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/door_host.h"

namespace tolvy::host {

/// Where the private copies go: TMPDIR when it is an absolute path of DOS names as they
/// stand, letter case aside (at most eight characters, then a dot and at most three more,
/// none of the bytes DOS refuses in a name: tolvy's name rules must reach the copy without
/// short forms), at most 64 characters, a directory every part of which is owned by this
/// user or by root and writable by no one else unless sticky, and writable by this user;
/// else /tmp.
std::string privateCopyBase(const std::optional<std::string>& tmpdir);

/// The drop file's copy that tolvy reads: DOOR.SYS in a directory TVxxxxxx.xxx of its own
/// (mode 700, nine random characters of 36), so that no other user can change it or take
/// every name before it. Removed however the launcher ends but by SIGKILL: a fatal signal
/// (a fault, an abort, std::terminate) removes it in a handler before the signal goes on.
class PrivateCopy {
 public:
  PrivateCopy() = default;
  ~PrivateCopy() { remove(); }
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;

  DoorResult<std::string> make(const std::string& base, std::string_view bytes);
  void remove();

 private:
  std::string directory_;
  std::string path_;
};

}  // namespace tolvy::host
