#pragma once

// The ledger update as its rules read, one byte at a time, straight on a file store: the
// ledger opened for reading and the work file for writing, the end test before every line,
// each line read and written through buffers of 512 bytes, the user's records replaced, the
// record added when there were none, then both files closed. What the run time does faster
// is held against it transfer by transfer.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace tolvy::testing {

/// The calls of a fake's file store, in order, without the directory's that come before the
/// update proper (the lock, and the queries of entries of the repair of an interrupted swap).
inline std::vector<std::string> fileStoreCalls(const std::vector<std::string>& calls) {
  std::vector<std::string> kept;
  for (const std::string& call : calls) {
    if (!call.starts_with("attributes ") && call != "lock") kept.push_back(call);
  }
  return kept;
}

class LineByLineLedger {
 public:
  /// Whether the update stopped at a line of 32,767 bytes or more, as the run does with
  /// "Illegal function call"; the end steps then close the two files all the same.
  bool tooLong = false;

  LineByLineLedger(host::FileStore& store, std::function<bool(std::string_view)> isUsersRecord)
      : store_(store), isUsersRecord_(std::move(isUsersRecord)) {}

  void update(std::string_view ledgerPath, std::string_view workPath, std::string_view record) {
    ledger_ = store_.open(ledgerPath, host::Access::read).value;
    host::DosResult<host::Handle> work = store_.open(workPath, host::Access::write);
    if (work.error == host::DosError::fileNotFound) {
      host::ignoreError(store_.close(store_.create(workPath).value));
      work = store_.open(workPath, host::Access::write);
    }
    work_ = work.value;
    bool found = false;
    while (!atEnd()) {
      const std::optional<std::string> line = readLine();
      if (!line) break;
      const bool own = isUsersRecord_(*line);
      found = found || own;
      writeLine(own ? std::string_view(record) : std::string_view(*line));
    }
    if (!tooLong && !found) writeLine(record);
    host::ignoreError(store_.close(ledger_));
    writeOut();
    host::ignoreError(store_.seekToEnd(work_));
    host::ignoreError(store_.close(work_));
  }

 private:
  static constexpr std::size_t kBufferSize = 512;
  static constexpr std::size_t kLongestLine = 32766;

  std::optional<char> take() {
    if (inEnd_) return std::nullopt;
    if (position_ == filled_) {
      filled_ = store_.read(ledger_, std::span<char>(in_.data(), kBufferSize)).value;
      position_ = 0;
      if (filled_ == 0) {
        inEnd_ = true;
        return std::nullopt;
      }
    }
    const char byte = in_[position_++];
    if (byte == '\x1A') {
      --position_;
      inEnd_ = true;
      return std::nullopt;
    }
    return byte;
  }

  bool atEnd() {
    if (!take()) return true;
    --position_;
    return false;
  }

  // Nothing when the line grows too long.
  std::optional<std::string> readLine() {
    std::string line;
    std::optional<char> byte = take();
    while (byte) {
      if (*byte == '\r') {
        const std::optional<char> next = take();
        if (next && *next != '\n') --position_;
        return line;
      }
      if (*byte == '\n') {
        byte = addLineFeeds(line, byte);
        if (tooLong) return std::nullopt;
        continue;
      }
      if (*byte != '\0' && !add(line, *byte)) return std::nullopt;
      byte = take();
    }
    return line;
  }

  // False once the line is too long.
  bool add(std::string& line, char byte) {
    line.push_back(byte);
    tooLong = line.size() > kLongestLine;
    return !tooLong;
  }

  // Line feeds stay in the line, and so does one carriage return right after them. The byte
  // that follows, or nothing at the end or once the line is too long.
  std::optional<char> addLineFeeds(std::string& line, std::optional<char> byte) {
    while (byte == '\n') {
      if (!add(line, '\n')) return std::nullopt;
      byte = take();
    }
    if (byte == '\r') {
      if (!add(line, '\r')) return std::nullopt;
      byte = take();
    }
    return byte;
  }

  void put(char byte) {
    if (waiting_ == kBufferSize) writeOut();
    out_[waiting_++] = byte;
  }

  void writeLine(std::string_view text) {
    for (const char byte : text) put(byte);
    put('\r');
    put('\n');
  }

  void writeOut() {
    if (cutPending_) {
      cutPending_ = false;
      host::ignoreError(store_.write(work_, {}));
    }
    if (waiting_ > 0) {
      host::ignoreError(store_.write(work_, std::span<const char>(out_.data(), waiting_)));
    }
    waiting_ = 0;
  }

  host::FileStore& store_;
  std::function<bool(std::string_view)> isUsersRecord_;
  host::Handle ledger_ = 0;
  host::Handle work_ = 0;
  std::array<char, kBufferSize> in_{};
  std::size_t filled_ = 0;
  std::size_t position_ = 0;
  bool inEnd_ = false;
  std::array<char, kBufferSize> out_{};
  std::size_t waiting_ = 0;
  bool cutPending_ = true;
};

}  // namespace tolvy::testing
