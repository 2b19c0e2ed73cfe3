// The ledger copy alone, on a store in memory that does nothing but hand bytes over: the
// copy's own cost a line, without the system calls that dominate a whole run. The ledger is
// bench/whole_run.sh's, the user's record near the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/host.h"
#include "runtime/files/ledger_copy.h"
#include "runtime/files/text_files.h"

namespace {

using tolvy::host::DosError;
using tolvy::host::DosResult;
using tolvy::host::Handle;

constexpr Handle kLedger = 5;
constexpr Handle kWorkFile = 6;

// The ledger for reading as handle 5, the work file for writing as handle 6; nothing is
// checked, as the run time's own calls are the only ones.
class MemoryStore final : public tolvy::host::FileStore, public tolvy::host::Directory {
 public:
  explicit MemoryStore(const std::string& ledger) : ledger_(ledger) {}

  // Puts the read position back to the ledger's start; without it every pass after the first would
  // read 0 bytes. The work file is emptied here, at the start of a pass, so written() after the
  // loop still tells of the last one.
  void rewind() {
    read_ = 0;
    work_.clear();
  }
  std::size_t written() const { return work_.size(); }

  DosResult<Handle> open(std::string_view fullPath, tolvy::host::Access) override {
    // The ending alone decides, upper case as given: TOLVY.DAT gives handle 5, any other path
    // handle 6.
    return fullPath.ends_with("DAT") ? kLedger : kWorkFile;
  }
  DosResult<Handle> create(std::string_view) override { return kWorkFile; }
  DosResult<std::size_t> read(Handle, std::span<char> buffer) override {
    // Never more than is left, so a read at the end gives 0 bytes: 1000 bytes read through a
    // buffer of 512 come as 512, 488 and then 0.
    const std::size_t count = std::min(buffer.size(), ledger_.size() - read_);
    std::copy_n(ledger_.data() + read_, count, buffer.data());
    read_ += count;
    return count;
  }
  DosResult<std::size_t> write(Handle, std::span<const char> bytes) override {
    work_.append(bytes.data(), bytes.size());
    return bytes.size();
  }
  DosResult<> seekToEnd(Handle) override { return {}; }
  DosResult<> close(Handle) override { return {}; }
  DosResult<bool> isCharacterDevice(Handle) override { return false; }
  DosResult<> setRawMode(Handle) override { return {}; }

  char currentDrive() override { return 'C'; }
  DosResult<std::string> currentDirectory(char) override { return std::string(); }
  DosResult<std::uint8_t> attributes(std::string_view) override { return std::uint8_t{0}; }
  DosError remove(std::string_view) override { return DosError::none; }
  DosError rename(std::string_view, std::string_view) override { return DosError::none; }
  DosError lockDirectory(std::string_view, std::string_view, std::chrono::milliseconds) override {
    return DosError::none;
  }
  void unlockDirectory() override {}

 private:
  // Not a copy: the string must outlive the store and stay unchanged while it is read.
  const std::string& ledger_;
  std::size_t read_ = 0;
  std::string work_;
};

std::string ledgerOf(int users) {
  std::string ledger;
  std::array<char, 64> line{};
  for (int i = 1; i <= users; ++i) {
    // User 1 gets 11 and 21, user 90 gets 10 and 110. A line is 29 or 30 bytes with its line end,
    // well within the 64, so size is its whole length.
    const int size = std::snprintf(line.data(), line.size(), "User %07d  .5  2  %d  %d\r\n", i,
                                   10 + i % 90, 20 + i % 180);
    ledger.append(line.data(), static_cast<std::size_t>(size));
  }
  return ledger;
}

void LedgerCopy(benchmark::State& state) {
  const int users = static_cast<int>(state.range(0));
  const std::string ledger = ledgerOf(users);
  char name[16];
  // One line in a hundred follows the user's: of 10000 users it is number 9900. The name takes 12
  // characters and its NUL, within the 16.
  std::snprintf(name, sizeof name, "User %07d", users - users / 100);
  const std::string user = name;
  const std::string record = user + "  .25  4  10  40";
  MemoryStore store(ledger);
  for (auto _ : state) {
    store.rewind();
    tolvy::TextFiles files(store, store);
    constexpr tolvy::FailurePlace kAt{9, 1};
    tolvy::openTextFile(files, "TOLVY.DAT", 1, tolvy::FileMode::input, kAt);
    tolvy::openTextFile(files, "TOLVY.TMP", 2, tolvy::FileMode::output, kAt);
    // The space keeps a longer name that begins with this one from matching; shortest counts it
    // too, 12 + 1 = 13.
    const auto isRecord = [&](std::string_view line) { return line.starts_with(user + " "); };
    const std::size_t replaced = tolvy::copyLines(
        files, 1, 2,
        {.beginning = user, .shortest = user.size() + 1, .rule = isRecord, .replacement = record},
        {.endTest = kAt, .read = kAt, .writeReplacement = kAt, .writeLine = kAt});
    tolvy::closeAllChannels(files, kAt);
    // ledgerOf gives each number once, so exactly one line can match.
    if (replaced != 1) state.SkipWithError("the user's record was not replaced");
  }
  if (store.written() == 0) state.SkipWithError("nothing was copied");
  state.SetItemsProcessed(state.iterations() * users);
  // The rate is lines a second and kInvert makes it seconds a line: 100000 lines in 2 ms are 50
  // million a second, or 20 ns each.
  state.counters["ns/line"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * users,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(LedgerCopy)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
