#include "host/posix/door/private_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#include "host/posix/door/board_files.h"
#include "text/ascii_case.h"
#include "text/dos_name.h"

namespace tolvy::host {
namespace {

constexpr std::size_t kLongestBase = 64;
constexpr int kNameAttempts = 100;
constexpr int kRemoveAttempts = 3;

// A part that tolvy's name rules keep as it is, letter case aside, so the copy's path needs
// no short forms: at most eight characters, then a dot and at most three more.
bool isPlainDosName(std::string_view part) {
  if (part.find_first_of("*?") != std::string_view::npos || part.ends_with('.')) return false;
  const std::optional<std::string> dosName = text::dosNamePart(part);
  return dosName && *dosName == text::upperAscii(part);
}

// What a fault, an abort or std::terminate (which aborts) would leave behind: the copy's
// paths, formatted before the copy is made, for a handler that may call only what is safe in
// a signal handler. The handler removes them, puts back what the signal did before and
// sends it again, so that it ends the process as it would have once the handler returns (a
// fault and a sent signal alike: the two cannot be told apart by their codes).
constexpr std::size_t kLongestPath = 128;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
char leftoverDirectory[kLongestPath];
char leftoverFile[kLongestPath];
volatile sig_atomic_t leftoverArmed = 0;
struct sigaction actionsBefore[NSIG];
// Room for the handler when the fault is a stack overflow.
alignas(16) char handlerStack[std::size_t{64} * 1024];

void removeLeftover(int signal) {
  if (leftoverArmed != 0) {
    ::unlink(leftoverFile);
    ::rmdir(leftoverDirectory);
  }
  ::sigaction(signal, &actionsBefore[signal], nullptr);
  ::raise(signal);
}

void installLeftoverHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t own{};
    own.ss_sp = handlerStack;
    own.ss_size = sizeof handlerStack;
    ::sigaltstack(&own, nullptr);
  }
  for (const int signal : kFatalSignals) {
    struct sigaction action {};
    action.sa_handler = removeLeftover;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, &actionsBefore[signal]);
  }
}

// Formatted while disarmed, armed once the directory is there.
void noteLeftover(const std::string& directory, const std::string& file) {
  leftoverArmed = 0;
  if (directory.size() >= kLongestPath || file.size() >= kLongestPath) return;
  std::memcpy(leftoverDirectory, directory.c_str(), directory.size() + 1);
  std::memcpy(leftoverFile, file.c_str(), file.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  leftoverArmed = 1;
}

// A refused removal is tried again: what stays behind is a caller's drop file.
void removeEntry(const std::string& path, int (*call)(const char*)) {
  for (int attempt = 0; attempt < kRemoveAttempts; ++attempt) {
    if (call(path.c_str()) == 0 || errno == ENOENT) return;
  }
}

// Owned by this user or root, and writable by nobody else unless sticky, so that no one else
// can rename the copy's directory away or put another in its place.
bool isSafeDirectory(const std::string& path) {
  struct stat status {};
  // lstat does not follow a symbolic link, so a link to a directory is refused. Mode 1777 owned by
  // root passes by its sticky bit; 0777 does not.
  if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  if (status.st_uid != ::geteuid() && status.st_uid != 0) return false;
  const bool othersWrite = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  return !othersWrite || (status.st_mode & S_ISVTX) != 0;
}

bool isFitBase(const std::string& base) {
  if (base.empty() || base.front() != '/' || base.size() > kLongestBase) return false;
  if (!isSafeDirectory("/")) return false;
  std::string prefix;
  // For /var/tmp this tests /var, then /var/tmp, since whoever controls a parent could swap what
  // lies below it.
  for (const std::string_view part : text::splitComponents(std::string_view(base).substr(1))) {
    if (part.empty()) continue;
    if (!isPlainDosName(part)) return false;
    prefix += "/";
    prefix += part;
    if (!isSafeDirectory(prefix)) return false;
  }
  return ::access(base.c_str(), W_OK | X_OK) == 0;
}

std::string joined(const std::string& base, const std::string& name) {
  return base.ends_with('/') ? base + name : base + "/" + name;
}

}  // namespace

std::string privateCopyBase(const std::optional<std::string>& tmpdir) {
  if (!tmpdir) return "/tmp";
  std::string base = *tmpdir;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return isFitBase(base) ? base : "/tmp";
}

DoorResult<std::string> PrivateCopy::make(const std::string& base, std::string_view bytes) {
  installLeftoverHandler();
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  for (int attempt = 0;; ++attempt) {
    std::string candidate = joined(base, text::privateCopyName(random()));
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      noteLeftover(candidate, candidate + "/DOOR.SYS");
      directory_ = std::move(candidate);
      break;
    }
    if (errno != EEXIST || attempt == kNameAttempts) return systemFailure(base, errno);
  }
  path_ = directory_ + "/DOOR.SYS";
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const DoorFailure failure = systemFailure(path_, errno);
    remove();
    return failure;
  }
  const bool written = writeAll(fd, bytes);
  const int writeError = written ? 0 : (errno != 0 ? errno : ENOSPC);
  if (::close(fd) != 0 || !written) {
    const DoorFailure failure = systemFailure(path_, written ? errno : writeError);
    remove();
    return failure;
  }
  return path_;
}

void PrivateCopy::remove() {
  if (directory_.empty()) return;
  leftoverArmed = 0;
  removeEntry(path_, ::unlink);
  removeEntry(directory_, ::rmdir);
  path_.clear();
  directory_.clear();
}

}  // namespace tolvy::host
