#pragma once

// Which console input records are a key, for tolvy's closing prompt and the launcher's hold
// alike.

#include <windows.h>

namespace tolvy::host {

/// A key pressed; Shift, Ctrl, Alt and the lock keys alone are no key, as to DOS's keyboard
/// service.
inline bool isKeyPress(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
  switch (record.Event.KeyEvent.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return false;
    default:
      return true;
  }
}

}  // namespace tolvy::host
