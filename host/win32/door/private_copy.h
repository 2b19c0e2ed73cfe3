#pragma once

#include <string>
#include <string_view>

#include "host/door_host.h"
#include "host/win32/door/owned_handle.h"

namespace tolvy::host {

/// The drop file's copy that tolvy reads: DOOR.SYS in a directory TVxxxxxx.xxx of its own
/// inside the ledger directory, given to tolvy relative to it. tolvy takes its working
/// directory as it is, so the copy's path needs no short names, which a volume may not
/// make; the temporary directory would (a user's name rarely stays within eight letters).
/// Held open from its making to its removal without delete sharing, and the copy without
/// write sharing, so that no one else can change, move or remove either meanwhile.
class PrivateCopy {
 public:
  PrivateCopy() = default;
  ~PrivateCopy() { remove(); }
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;

  DoorResult<std::string> make(std::string_view ledgerDirectory, std::string_view bytes);
  void remove();
  /// True for a handle of the copy's own.
  bool holds(HANDLE handle) const;

 private:
  std::wstring directory_;
  std::wstring file_;
  OwnedHandle directoryHandle_;
  OwnedHandle fileHandle_;
};

}  // namespace tolvy::host
