#include "launcher/run_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tolvy::launcher {
namespace {

std::string quoted(std::string_view value) {
  std::string text = "\"";
  for (const char byte : value) {
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '"' || byte == '\\') {
      text += '\\';
      text += byte;
    } else if (code < 0x20 || code == 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", code);
      text += escape;
    } else {
      text += byte;
    }
  }
  text += '"';
  return text;
}

// 2026-01-05T14:03:22+01:00: strftime gives the offset without its colon.
std::string isoLocalTime(std::time_t time) {
  std::tm local{};
  ::localtime_r(&time, &local);
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string result(text, length);
  if (result.size() >= 5) result.insert(result.size() - 2, ":");
  return result;
}

void writeToStandardError(const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void warn(const std::string& text) {
  writeToStandardError("tolvy-door: warning: " + text + "\n");
}

std::string logLine(const LogEntry& entry) {
  std::string line = isoLocalTime(entry.start);
  const auto field = [&](std::string_view name, std::string_view value) {
    line += ' ';
    line += name;
    line += '=';
    line += quoted(value);
  };
  field("drop", entry.dropFile);
  field("user", entry.caller.name);
  field("calls", entry.caller.calls);
  field("messages", entry.caller.messages);
  for (const auto& [name, value] : entry.outcome) field(name, value);
  line += '\n';
  return line;
}

RunLog::RunLog(const std::optional<std::string>& path) {
  if (!path) return;
  path_ = *path;
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    warn("cannot open the log " + path_ + ": " + std::strerror(errno) +
         "; the run goes on without it");
  }
}

RunLog::~RunLog() {
  if (fd_ >= 0) ::close(fd_);
}

void RunLog::append(const LogEntry& entry) {
  if (fd_ < 0) return;
  const std::string line = logLine(entry);
  ssize_t written = -1;
  do {
    written = ::write(fd_, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written != static_cast<ssize_t>(line.size())) {
    warn("cannot write the log " + path_ + ": " +
         (written < 0 ? std::strerror(errno) : "the write was cut short"));
  }
}

}  // namespace tolvy::launcher
