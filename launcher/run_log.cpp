/*
 * Turns the record of a run into one log line and makes short messages fit a caller's screen.
 * logLine quotes and escapes each value, so a byte from a drop file cannot break the line or close
 * a quote early. screenMessage and launchMessage both end in fittedMessage, which makes its three
 * parts printable before it measures them and shortens the middle one first.
 */
#include "launcher/run_log.h"

#include <cstdio>

namespace tolvy::launcher {
namespace {

constexpr std::string_view kLeftOut = "...";

void appendQuoted(std::string& line, std::string_view value) {
  // The cut is made on the raw bytes, before escaping, so a value of 256 control bytes still takes
  // 1024 characters between its quotes.
  const bool cut = value.size() > kLongestLogValue;
  if (cut) value = value.substr(0, kLongestLogValue);
  line += '"';
  for (const char byte : value) {
    // Plain char may be signed: without the cast, bytes 80h to FFh could be negative, pass for
    // control bytes and be escaped.
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '"' || byte == '\\') {
      line += '\\';
      line += byte;
    } else if (code < 0x20 || code == 0x7F) {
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

// Replaces byte for byte, so the length stays the same; a two-byte UTF-8 letter shows as two
// question marks.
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
  for (const auto& [name, value] : entry.fields) field(name, value);
  line += '\n';
  return line;
}

std::string fittedMessage(std::string_view before, std::string_view middle, std::string_view after,
                          std::size_t room) {
  const std::string head = screenSafe(before);
  const std::string tail = screenSafe(after);
  std::string cut = screenSafe(middle);
  const std::size_t fixed = head.size() + tail.size();
  if (fixed + cut.size() > room) {
    // A room of 20 with 5 bytes before and 5 after leaves 20 - 10 - 3 = 7 for the middle: its
    // first 2 and its last 5, around the dots. The comparison comes first because the subtraction
    // is unsigned and would wrap.
    const std::size_t left = fixed + kLeftOut.size() < room ? room - fixed - kLeftOut.size() : 0;
    // A path says most at its end, where its file is named.
    const std::size_t kept = left / 3;
    cut = cut.substr(0, kept) + std::string(kLeftOut) + cut.substr(cut.size() - (left - kept));
  }
  std::string message = head + cut + tail;
  // Only words too long for any line come here, which none of the launcher's own are.
  if (message.size() > room) message.resize(room);
  return message;
}

std::string screenMessage(std::string_view text) {
  return fittedMessage("", text, "");
}

std::string launchMessage(std::string_view what, std::string_view path, std::string_view reason,
                          std::size_t room) {
  return fittedMessage(std::string(what) + " ", path, ": " + std::string(reason), room);
}

std::string failureReason(const host::DoorFailure& failure) {
  const std::string_view words = refusalWords(failure.refusal);
  // The host's own reason serves for Refusal::system and Refusal::missing, which have no words
  // above.
  return words.empty() ? failure.reason : std::string(words);
}

std::string launchMessage(std::string_view what, const host::DoorFailure& failure,
                          std::size_t room) {
  return launchMessage(what, failure.path, failureReason(failure), room);
}

}  // namespace tolvy::launcher
