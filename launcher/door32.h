#pragma once

// DOOR32.SYS, the drop file that names the caller's connection: line 1 the comm type
// (0 local, 1 serial, 2 telnet), line 2 the comm or socket handle, line 10 the emulation
// (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics).

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "host/door_host.h"

namespace tolvy::launcher {

struct Door32 {
  /// The caller's socket, for comm type 2; nothing for type 0, the standard handles.
  std::optional<host::Connection> socket;
  /// Emulation 0: the caller's terminal takes plain lines, no cursor sequences.
  bool asciiOnly = false;
};

/// The connection DOOR32.SYS names, from its DOS text; else what is wrong with it, in words
/// that follow the file's name ("line 1 is no comm type (0, 1 or 2)").
std::variant<Door32, std::string> readDoor32(std::string_view dosBytes);

}  // namespace tolvy::launcher
