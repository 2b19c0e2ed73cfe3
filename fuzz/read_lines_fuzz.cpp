// Any bytes as a text file: reading it line by line to its end gives exactly the lines of
// the line rules, none longer than the longest line, with one read for every 512 bytes, and
// the loop ends. A second byte can make the host give short reads, as a pipe would.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "runtime/failures/run_time_error.h"
#include "runtime/files/text_files.h"
#include "tests/support/fake_files.h"

namespace {

using tolvy::testing::FakeFiles;

constexpr std::size_t kBufferSize = 512;
constexpr int kChannel = 1;

/// The fake's files, with reads held to a number of bytes at most.
class ShortReads final : public tolvy::host::FileStore {
 public:
  ShortReads(FakeFiles& files, std::size_t most) : files_(files), most_(most) {}
  int reads = 0;

  tolvy::host::DosResult<tolvy::host::Handle> open(std::string_view path,
                                                   tolvy::host::Access access) override {
    return files_.open(path, access);
  }
  tolvy::host::DosResult<tolvy::host::Handle> create(std::string_view path) override {
    return files_.create(path);
  }
  tolvy::host::DosResult<std::size_t> read(tolvy::host::Handle handle,
                                           std::span<char> buffer) override {
    ++reads;
    return files_.read(handle, buffer.first(std::min(buffer.size(), most_)));
  }
  tolvy::host::DosResult<std::size_t> write(tolvy::host::Handle handle,
                                            std::span<const char> bytes) override {
    return files_.write(handle, bytes);
  }
  tolvy::host::DosResult<> seekToEnd(tolvy::host::Handle handle) override {
    return files_.seekToEnd(handle);
  }
  tolvy::host::DosResult<> close(tolvy::host::Handle handle) override {
    return files_.close(handle);
  }
  tolvy::host::DosResult<bool> isCharacterDevice(tolvy::host::Handle handle) override {
    return files_.isCharacterDevice(handle);
  }
  tolvy::host::DosResult<> setRawMode(tolvy::host::Handle handle) override {
    return files_.setRawMode(handle);
  }

 private:
  FakeFiles& files_;
  std::size_t most_;
};

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// Refills until the end of the data or the first end-of-file mark, and the one that finds
// nothing at the end.
int expectedReads(std::string_view bytes) {
  const std::size_t mark = bytes.find('\x1A');
  if (mark != std::string_view::npos) return static_cast<int>(mark / kBufferSize) + 1;
  return static_cast<int>((bytes.size() + kBufferSize - 1) / kBufferSize) + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t mostPerRead = kBufferSize;
  if (!input.empty()) {
    const auto chosen = static_cast<unsigned char>(input.front());
    if (chosen != 0) mostPerRead = chosen;
    input.remove_prefix(1);
  }
  const std::string bytes = tolvy::testing::fileBytes(input);
  const tolvy::testing::ModelLines model = tolvy::testing::modelLines(bytes);

  FakeFiles fake;
  fake.files["C:\\LINES.TXT"] = bytes;
  ShortReads store(fake, mostPerRead);
  tolvy::TextFiles files(store, fake);
  tolvy::openTextFile(files, "lines.txt", kChannel, tolvy::FileMode::input, {});

  std::size_t count = 0;
  try {
    while (!tolvy::atEndOfFile(files, kChannel, {})) {
      const std::string_view line = tolvy::readLine(files, kChannel, {});
      check(line.size() <= tolvy::testing::kLongestLine);
      check(count < model.lines.size() && line == model.lines[count]);
      ++count;
    }
  } catch (const tolvy::RunTimeError& error) {
    check(error.number() == tolvy::ErrorNumber::illegalFunctionCall && model.tooLong &&
          count == model.lines.size());
    return 0;
  }
  check(!model.tooLong && count == model.lines.size());
  if (mostPerRead == kBufferSize) check(store.reads == expectedReads(bytes));

  // At the end it stays at the end.
  check(tolvy::atEndOfFile(files, kChannel, {}));
  try {
    tolvy::readLine(files, kChannel, {});
    check(false);
  } catch (const tolvy::RunTimeError& error) {
    check(error.number() == tolvy::ErrorNumber::inputPastEndOfFile);
  }
  tolvy::closeChannels(files, {}, {});
  check(fake.openHandleCount() == 0);
  return 0;
}
