#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "host/host.h"
#include "runtime/failures/run_time_error.h"

namespace tolvy {

enum class FileMode { input, output };

struct OpenFile;  // one open channel's record: handle, full path, 512-byte buffer, state

struct OpenFileDeleter {
  void operator()(OpenFile* file) const;
};

/// The channel table: channels 1 to 255, each closed or holding one open file.
struct TextFiles {
  TextFiles(host::FileStore& s, host::Directory& d) : store(s), directory(d) {}
  host::FileStore& store;
  host::Directory& directory;
  std::array<std::unique_ptr<OpenFile, OpenFileDeleter>, 256> channels{};
};

void openTextFile(TextFiles& files, std::string_view name, int channel, FileMode mode,
                  FailurePlace at);
bool atEndOfFile(TextFiles& files, int channel, FailurePlace at);
std::string readLine(TextFiles& files, int channel, FailurePlace at);
/// The same, into a text whose storage is kept from line to line.
void readLine(TextFiles& files, int channel, std::string& into, FailurePlace at);
void writeLine(TextFiles& files, int channel, std::string_view text, FailurePlace at);
/// Closes the listed channels in order; an empty list closes every channel.
void closeChannels(TextFiles& files, std::span<const int> channels, FailurePlace at);
void closeAllChannels(TextFiles& files, FailurePlace at);

}  // namespace tolvy
