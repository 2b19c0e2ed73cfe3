#pragma once

// Runs a program as a separate process, the way a board runs a door: in a directory of
// its own, with a given command line and environment, standard handles redirected, and
// no controlling terminal unless a test gives it one.
//
//   TempDirectory directory;
//   directory.writeFile("Door.SYS", dropFile);
//   const RunResult result =
//       runBinary(TOLVY_BINARY, directory.path(), {.arguments = {"Door.SYS"}});
//   EXPECT_EQ(result.exitCode, 0);
//   EXPECT_EQ(directory.readFile("tolvy.dat"), expectedLedger);

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvy::testing {

/// A fresh directory under the system's temporary directory, removed with all it holds.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }
  /// The host path of a name inside the directory.
  std::string pathOf(std::string_view name) const;
  void writeFile(std::string_view name, std::string_view bytes) const;
  /// The file's bytes; nothing when there is no such file.
  std::optional<std::string> readFile(std::string_view name) const;
  bool exists(std::string_view name) const;
  /// The names of the entries, sorted.
  std::vector<std::string> names() const;

 private:
  std::string path_;
};

/// Where standard output goes.
enum class OutputTarget {
  file,        // captured into RunResult::standardOutput
  nullDevice,  // /dev/null, or NUL on Windows
  closedPipe,  // a pipe nobody reads: every write fails
};

struct RunOptions {
  std::vector<std::string> arguments{};
  /// The child's whole environment, entries "NAME=value" in order.
  std::vector<std::string> environment{};
  /// Bytes read from standard input (a file); nothing: the null device.
  std::optional<std::string> standardInput{};
  OutputTarget output = OutputTarget::file;
  std::chrono::milliseconds timeout{10000};
  /// A file for the program's outcome line, named in TOLVY_OUTCOME_FD as a launcher names it:
  /// descriptor 3 on POSIX, an inherited handle on Windows.
  bool askOutcome = false;
  /// Signals the program starts with blocked, as a board may leave them (POSIX only).
  std::vector<int> blockedSignals{};
};

struct RunResult {
  int exitCode = -1;      // -1 unless the process exited
  int signal = 0;         // the signal that ended the process, 0 when it exited
  bool timedOut = false;  // killed when the timeout had passed
  std::string standardOutput;
  std::string standardError;
  std::string outcome;  // what the program handed over, when askOutcome
};

/// Runs the program (an absolute path, or a name found in PATH) in the directory, in a
/// process group of its own without a controlling terminal, every signal at its default, and
/// waits for it to end. On Windows the program is a path (from the working directory or
/// absolute), it gets no console, and its arguments go onto its command line as they stand,
/// one blank between them.
RunResult runBinary(const std::string& program, const std::string& directory,
                    const RunOptions& options);

/// The entries of this process's environment, without those named.
std::vector<std::string> currentEnvironmentWithout(const std::vector<std::string>& names);

/// The text quoted for the POSIX shell.
std::string shellQuoted(std::string_view text);

}  // namespace tolvy::testing
