/*
 * Chooses whether the caller first gets kClearScreen: not on the terminal route or with asciiOnly.
 */
#include "launcher/caller_screen.h"

namespace tolvy::launcher {

std::string_view callerScreenStart(host::ConnectionRoute route, bool asciiOnly) {
  if (route == host::ConnectionRoute::terminal || asciiOnly) return {};
  return kClearScreen;
}

}  // namespace tolvy::launcher
