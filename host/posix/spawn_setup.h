#pragma once

// What posix_spawn takes beside the program: attributes and file actions, released however
// the caller leaves, and the argument and environment vectors. For every program that starts
// another: tolvy its command interpreter, the launcher tolvy, the test runner either.

#include <signal.h>
#include <spawn.h>

#include <cstring>
#include <string>
#include <vector>

namespace tolvy::host {

/// Each step records the first error the C library gave (an errno value); a setup with an
/// error must not be used to start anything.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  int error = 0;
  SpawnSetup() {
    note(posix_spawnattr_init(&attributes));
    note(posix_spawn_file_actions_init(&actions));
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  /// The program starts with every signal at its default and none blocked, whatever its
  /// starter holds or ignores; `flags` are further POSIX_SPAWN_ flags.
  void startWithDefaultSignals(short flags = 0) {
    // sigfillset leaves out the two signals the C library keeps for itself (32 and 33), and
    // posix_spawn would hand those over ignored; a set with every bit on takes them in too.
    sigset_t all;
    std::memset(&all, 0xFF, sizeof all);
    sigset_t none;
    sigemptyset(&none);
    note(posix_spawnattr_setsigdefault(&attributes, &all));
    note(posix_spawnattr_setsigmask(&attributes, &none));
    note(posix_spawnattr_setflags(
        &attributes, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | flags)));
  }
  /// `fd` opened on `path` in the program.
  void open(int fd, const std::string& path, int flags) {
    note(posix_spawn_file_actions_addopen(&actions, fd, path.c_str(), flags, 0));
  }
  /// `to` a copy of `from` in the program, kept across its start even when the two are one.
  void copy(int from, int to) { note(posix_spawn_file_actions_adddup2(&actions, from, to)); }
  /// Every descriptor from `fd` on closed in the program: it gets only what it was given.
  void closeFrom(int fd) { note(posix_spawn_file_actions_addclosefrom_np(&actions, fd)); }
  /// The program starts in `directory`.
  void inDirectory(const std::string& directory) {
    note(posix_spawn_file_actions_addchdir_np(&actions, directory.c_str()));
  }

 private:
  void note(int result) {
    if (error == 0) error = result;
  }
};

/// The texts as posix_spawn takes an argument or environment vector: pointers into them,
/// ended by a null pointer. The texts must outlive the vector.
inline std::vector<char*> spawnVector(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace tolvy::host
