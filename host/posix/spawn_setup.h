#pragma once

// What posix_spawn takes beside the program: attributes and file actions, released however
// the caller leaves, and the argument and environment vectors. For every program that starts
// another: tolvy its command interpreter, the launcher tolvy, the test runner either.

#include <signal.h>
#include <spawn.h>

#include <string>
#include <vector>

namespace tolvy::host {

struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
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
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(
        &attributes, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | flags));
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
