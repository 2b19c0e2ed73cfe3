#include "host/ledger_host.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/posix/errno_map.h"
#include "host/posix/host_path.h"
#include "host/posix/posix_files.h"
#include "host/posix/spawn_setup.h"

extern char** environ;

namespace tolvy::host {
namespace {

DosError writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return dosErrorFromErrno(errno, HostCall::write);
    if (written == 0) return DosError::writeFault;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  int synced = 0;
  do {
    synced = ::fsync(fd);
  } while (synced != 0 && errno == EINTR);
  return synced == 0 ? DosError::none : dosErrorFromErrno(errno, HostCall::close);
}

class PosixLedgerHost final : public LedgerHost {
 public:
  DosResult<int> runCommand(const std::vector<std::string>& arguments) override {
    if (arguments.empty()) return DosError::fileNotFound;
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv = spawnVector(texts);
    // As a shell waits for a command: the terminal's interrupt and quit reach the command
    // alone, so the lock is never given back while it still runs.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldInterrupt {};
    struct sigaction oldQuit {};
    ::sigaction(SIGINT, &ignore, &oldInterrupt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);
    SpawnSetup setup;
    setup.startWithDefaultSignals();
    pid_t child = 0;
    const int spawned = setup.error != 0 ? setup.error
                                         : ::posix_spawnp(&child, argv[0], &setup.actions,
                                                          &setup.attributes, argv.data(), environ);
    int status = 0;
    int waited = 0;
    if (spawned == 0) {
      while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
      }
    }
    const int waitError = errno;
    ::sigaction(SIGINT, &oldInterrupt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    if (spawned != 0) return dosErrorFromErrno(spawned, HostCall::start);
    if (waited < 0) return dosErrorFromErrno(waitError, HostCall::start);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
  }

  DosError replaceFileWhole(std::string_view path, std::string_view bytes) override {
    const std::string target(path);
    const std::string work = target + ".tolvy-" + std::to_string(::getpid());
    struct stat existing {};
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0644;
    const int fd =
        ::open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return dosErrorFromErrno(errno, HostCall::create);
    DosError error = writeAll(fd, bytes);
    if (error == DosError::none && ::fchmod(fd, mode) != 0) {
      error = dosErrorFromErrno(errno, HostCall::write);
    }
    if (::close(fd) != 0 && error == DosError::none) {
      error = dosErrorFromErrno(errno, HostCall::close);
    }
    if (error == DosError::none && ::rename(work.c_str(), target.c_str()) != 0) {
      error = dosErrorFromErrno(errno, HostCall::rename);
    }
    if (error != DosError::none) {
      ::unlink(work.c_str());
      return error;
    }
    const std::size_t slash = target.rfind('/');
    return syncDirectory(slash == std::string::npos ? std::string(".")
                                                    : target.substr(0, slash == 0 ? 1 : slash));
  }

  DosError copyModeAndOwner(std::string_view from, std::string_view to) override {
    const DosResult<WorkingDirectory> working = readWorkingDirectory();
    if (!working.ok()) return working.error;
    const DosResult<HostPath> source = resolveHostPath(from, working.value);
    const DosResult<HostPath> target = resolveHostPath(to, working.value);
    if (!source.ok()) return source.error;
    if (!target.ok()) return target.error;
    struct stat status {};
    if (::stat(source.value.path().c_str(), &status) != 0) {
      return dosErrorFromErrno(errno, HostCall::open);
    }
    const std::string path = target.value.path();
    // Only root may give a file away; anyone else's successor is theirs already.
    if (::geteuid() == 0 && ::chown(path.c_str(), status.st_uid, status.st_gid) != 0) {
      return dosErrorFromErrno(errno, HostCall::write);
    }
    if (::chmod(path.c_str(), status.st_mode & 07777) != 0) {
      return dosErrorFromErrno(errno, HostCall::write);
    }
    return DosError::none;
  }
};

}  // namespace

std::unique_ptr<LedgerHost> makeNativeLedgerHost() {
  return std::make_unique<PosixLedgerHost>();
}

std::vector<std::string> nativeLedgerArguments(int argc, const char* const* argv) {
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

}  // namespace tolvy::host
