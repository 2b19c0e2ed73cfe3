/*
 * Starts a program with posix_spawn and gathers what it left behind, along with helpers for
 * temporary directories, environments and shell quoting. runBinary first prepares the child's
 * files, signals and session, then spawns it, polls until it ends or the timeout passes, and
 * finally reads the captured files. Errors in the set-up or the waiting are thrown as exceptions,
 * while the program's own failure is reported in RunResult.
 */
#include "tests/support/binary_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "host/posix/spawn_setup.h"
#include "tests/support/wait_until.h"

extern char** environ;

namespace tolvy::testing {
namespace {

// Takes the error number as an argument because the posix_spawn functions return it; calls that
// set errno instead pass errno in.
void check(int error, const char* what) {
  if (error != 0) throw std::runtime_error(std::string(what) + ": " + std::strerror(error));
}

}  // namespace

TempDirectory::TempDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tolvy-XXXXXX";
  // mkdtemp replaces the X's in the buffer itself, so pattern holds the real name only after the
  // call.
  if (::mkdtemp(pattern.data()) == nullptr) check(errno, "mkdtemp");
  path_ = pattern;
}

std::string TempDirectory::pathOf(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

RunResult runBinary(const std::string& program, const std::string& directory,
                    const RunOptions& options) {
  // The captured files get a directory of their own, so they do not show up among the files the
  // program leaves in its own. It is removed on return, so the results must be read before then.
  const TempDirectory capture;
  const std::string inputPath = options.standardInput ? capture.pathOf("stdin") : "/dev/null";
  if (options.standardInput) capture.writeFile("stdin", *options.standardInput);

  host::SpawnSetup setup;
  // The child carries out the file actions in the order they are added, so the later opens already
  // happen in the new directory.
  check(posix_spawn_file_actions_addchdir_np(&setup.actions, directory.c_str()), "chdir");
  check(posix_spawn_file_actions_addopen(&setup.actions, 0, inputPath.c_str(), O_RDONLY, 0),
        "stdin");
  int pipeEnds[2] = {-1, -1};
  switch (options.output) {
    case OutputTarget::file:
      check(posix_spawn_file_actions_addopen(&setup.actions, 1, capture.pathOf("stdout").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600),
            "stdout");
      break;
    case OutputTarget::nullDevice:
      check(posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0),
            "stdout");
      break;
    case OutputTarget::closedPipe:
      // O_CLOEXEC keeps the pipe's own descriptors out of the child; the copy that dup2 makes as
      // descriptor 1 does not carry the flag and stays open.
      if (::pipe2(pipeEnds, O_CLOEXEC) != 0) check(errno, "pipe");
      ::close(pipeEnds[0]);  // no reader from the start
      check(posix_spawn_file_actions_adddup2(&setup.actions, pipeEnds[1], 1), "stdout");
      break;
  }
  check(posix_spawn_file_actions_addopen(&setup.actions, 2, capture.pathOf("stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600),
        "stderr");
  if (options.askOutcome) {
    check(posix_spawn_file_actions_addopen(&setup.actions, 3, capture.pathOf("outcome").c_str(),
                                           O_WRONLY | O_CREAT | O_TRUNC, 0600),
          "outcome");
  }

  sigset_t all;
  sigfillset(&all);
  sigset_t blocked;
  // Starting from an empty mask keeps signals blocked in the test process from being passed on to
  // the child.
  sigemptyset(&blocked);
  for (const int signal : options.blockedSignals) sigaddset(&blocked, signal);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setsigmask(&setup.attributes, &blocked);
  // The two signal sets take effect only through their flags. SETSID starts a new session, which
  // gives the child its own process group and no controlling terminal.
  posix_spawnattr_setflags(&setup.attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv{program};
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> envp = options.environment;
  if (options.askOutcome) envp.push_back("TOLVY_OUTCOME_FD=3");
  std::vector<char*> argvPointers = host::spawnVector(argv);
  std::vector<char*> envpPointers = host::spawnVector(envp);

  pid_t child = 0;
  const int spawned = posix_spawnp(&child, program.c_str(), &setup.actions, &setup.attributes,
                                   argvPointers.data(), envpPointers.data());
  // Closed before the spawn result is checked, so the descriptor is not left open when check
  // throws.
  if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
  check(spawned, program.c_str());

  RunResult result;
  int status = 0;
  const bool ended = waitUntil(
      [&] {
        // With WNOHANG, 0 means the child is still running. An interrupted call also counts as not
        // ended and is tried again at the next poll.
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done < 0 && errno != EINTR) check(errno, "waitpid");
        return done == child;
      },
      options.timeout, std::chrono::milliseconds(2));
  if (!ended) {
    ::kill(child, SIGKILL);
    // The killed child must still be waited for, or it would stay a zombie and status would not be
    // set. After the kill, signal is normally SIGKILL and exitCode stays -1.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.timedOut = true;
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  // A file that was never made reads as empty, such as stdout when the output went to the null
  // device or the pipe.
  result.standardOutput = capture.readFile("stdout").value_or("");
  result.standardError = capture.readFile("stderr").value_or("");
  result.outcome = capture.readFile("outcome").value_or("");
  return result;
}

std::vector<std::string> currentEnvironmentWithout(const std::vector<std::string>& names) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Without a "=", find gives npos and the whole entry is taken as the name.
    const std::string_view name = text.substr(0, text.find('='));
    if (std::find(names.begin(), names.end(), name) == names.end()) entries.emplace_back(text);
  }
  return entries;
}

std::string shellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char byte : text) {
    if (byte == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'. Empty text gives '', which the shell still
      // passes as an argument.
      quoted += "'\\''";
    } else {
      quoted += byte;
    }
  }
  quoted += '\'';
  return quoted;
}

}  // namespace tolvy::testing
