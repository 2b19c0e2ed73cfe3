/*
 * Builds the log line and the one-line messages. The two treat odd bytes differently: the log
 * escapes control bytes and keeps high ones, so a value can be read back, while a message replaces
 * both with '?', for any screen. Both launchMessage forms end in screenMessage, so its length
 * limit holds for them too.
 */
#include "launcher/run_log.h"

#include <cstdio>

namespace tolvy::launcher {
namespace {

constexpr std::string_view kLeftOut = "...";

void appendQuoted(std::string& line, std::string_view value) {
  // Measured before escaping, so a cut never splits an escape, though the written field can be
  // longer than the limit.
  const bool cut = value.size() > kLongestLogValue;
  if (cut) value = value.substr(0, kLongestLogValue);
  line += '"';
  for (const char byte : value) {
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '"' || byte == '\\') {
      line += '\\';
      line += byte;
    } else if (code < 0x20 || code == 0x7F) {
      // Room for a backslash, 'x', two hex digits and the closing null: byte 1Bh becomes \x1B.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", code);
      line += escape;
    } else {
      line += byte;
    }
  }
  line += '"';
  if (cut) line += kLeftOut;
}

std::string screenSafe(std::string_view text) {
  std::string safe(text);
  for (char& byte : safe) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code >= 0x7F) byte = '?';
  }
  return safe;
}

std::string_view refusalWords(host::Refusal refusal) {
  switch (refusal) {
    case host::Refusal::notRegular:
      return "not a regular file";
    case host::Refusal::tooLarge:
      return "larger than 64 KiB, which no drop file is";
    case host::Refusal::throughLink:
      return "reached through a symbolic link, which is refused when run as root";
    case host::Refusal::otherOwner:
      return "owned by another user than its directory, which is refused when run as root";
    case host::Refusal::system:
    case host::Refusal::missing:
      break;
  }
  // Empty tells launchMessage to use the host's own reason.
  return "";
}

}  // namespace

std::string logLine(const LogEntry& entry) {
  std::string line = entry.time;
  const auto field = [&](std::string_view name, std::string_view value) {
    line += ' ';
    line += name;
    line += '=';
    appendQuoted(line, value);
  };
  field("drop", entry.dropFile);
  field("user", entry.caller.name);
  field("calls", entry.caller.calls);
  field("messages", entry.caller.messages);
  // Only the values are escaped, so a name must hold no space, quote or '='.
  for (const auto& [name, value] : entry.fields) field(name, value);
  line += '\n';
  return line;
}

std::string screenMessage(std::string_view text) {
  std::string message = screenSafe(text);
  if (message.size() <= kLongestMessage) return message;
  // What was refused comes first and why last: the middle, most often a long path, goes.
  constexpr std::size_t kHead = 60;
  // With a limit of 160 this is 160 - 60 - 3 = 97 bytes, so a shortened message is exactly 160
  // long.
  const std::size_t tail = kLongestMessage - kHead - kLeftOut.size();
  return message.substr(0, kHead) + std::string(kLeftOut) + message.substr(message.size() - tail);
}

std::string launchMessage(std::string_view what, std::string_view path, std::string_view reason) {
  return screenMessage(std::string(what) + " " + std::string(path) + ": " + std::string(reason));
}

std::string launchMessage(std::string_view what, const host::DoorFailure& failure) {
  const std::string_view words = refusalWords(failure.refusal);
  return launchMessage(what, failure.path, words.empty() ? failure.reason : words);
}

}  // namespace tolvy::launcher
