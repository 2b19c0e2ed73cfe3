#include "host/posix/door/board_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "host/posix/door/descriptor.h"
#include "text/dos_name.h"

namespace tolvy::host {
namespace {

DoorFailure refused(Refusal refusal, std::string_view path) {
  return DoorFailure{.refusal = refusal, .path = std::string(path), .reason = ""};
}

// Opening some devices does something of its own, and a terminal may become the launcher's
// controlling terminal: what is there is looked at before it is opened, and the open that
// follows (O_NONBLOCK, O_NOCTTY) only guards against an entry changed in between.
constexpr int kBoardFileFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Nothing when the entry is missing or a regular file or directory (the open tells those
// apart), else the refusal of anything else.
DoorStatus refuseSpecialFile(const struct stat& status, std::string_view path) {
  // A link passes here on purpose: the O_NOFOLLOW open that follows fails on it with ELOOP, which
  // becomes throughLink instead of notRegular.
  if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode) || S_ISLNK(status.st_mode)) {
    return std::nullopt;
  }
  return refused(Refusal::notRegular, path);
}

// The file opened after a walk from the root that follows no symbolic link, with its
// directory: a link planted anywhere on the way cannot lead the walk elsewhere.
struct WalkedOpen {
  // Left unset by openFollowingLinks unless its caller asks for the directory.
  Descriptor directory;
  Descriptor file;
};

// The walk's last part, in the directory it reached, never through a link.
DoorResult<Descriptor> openLastPart(const Descriptor& directory, const std::string& name,
                                    std::string_view path) {
  struct stat status {};
  // A failed look is not reported here; the openat below meets the same name and its errno decides
  // the answer.
  if (::fstatat(directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (DoorStatus special = refuseSpecialFile(status, path)) return *special;
  }
  Descriptor file(::openat(directory.get(), name.c_str(), kBoardFileFlags | O_NOFOLLOW));
  if (file.get() < 0) {
    const int reason = errno;
    if (reason == ELOOP) return refused(Refusal::throughLink, path);
    if (reason == ENOENT) return DoorFailure{Refusal::missing, std::string(path), strerror(reason)};
    return systemFailure(path, reason);
  }
  return file;
}

// Each part is opened relative to the directory already held, so renaming or relinking an earlier
// part during the walk cannot redirect it. For "/srv/bbs/door.cfg" the loop opens "srv", then
// "bbs", and leaves "door.cfg" to openLastPart.
DoorResult<WalkedOpen> openWithoutLinks(std::string_view path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(std::string(path), error);
  if (error) return systemFailure(path, error.value());
  const std::string whole = absolute.string();
  std::vector<std::string_view> parts = text::splitComponents(whole);
  while (!parts.empty() && parts.back().empty()) parts.pop_back();
  // Only the root itself leaves fewer than two parts, and it is answered as a directory.
  if (parts.size() < 2) return systemFailure(path, EISDIR);
  // O_PATH gives a descriptor good for lookups only, so a directory that may be searched but not
  // listed can still be walked through.
  Descriptor directory(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) return systemFailure(path, errno);
  for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
    if (parts[i].empty() || parts[i] == ".") continue;
    const std::string part(parts[i]);
    struct stat status {};
    if (::fstatat(directory.get(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      const int reason = errno;
      return reason == ENOENT ? DoorFailure{Refusal::missing, std::string(path), strerror(reason)}
                              : systemFailure(path, reason);
    }
    // Tested by hand because O_DIRECTORY with O_NOFOLLOW would report a link as ENOTDIR, like an
    // ordinary file in the middle of the path. Those flags still stop a link put there after this
    // look, as a system failure.
    if (S_ISLNK(status.st_mode)) return refused(Refusal::throughLink, path);
    Descriptor next(
        ::openat(directory.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) return systemFailure(path, errno);
    directory = std::move(next);
  }
  DoorResult<Descriptor> file = openLastPart(directory, std::string(parts.back()), path);
  if (!file.ok()) return file.failure();
  return WalkedOpen{std::move(directory), std::move(file.value())};
}

DoorResult<WalkedOpen> openFollowingLinks(std::string_view path, bool withDirectory) {
  const std::string whole(path);
  WalkedOpen opened;
  struct stat status {};
  if (::stat(whole.c_str(), &status) == 0) {
    if (DoorStatus special = refuseSpecialFile(status, path)) return *special;
  }
  opened.file = Descriptor(::open(whole.c_str(), kBoardFileFlags));
  if (opened.file.get() < 0) {
    const int reason = errno;
    if (reason == ENOENT) return DoorFailure{Refusal::missing, whole, strerror(reason)};
    return systemFailure(path, reason);
  }
  if (withDirectory) {
    // This is the directory of the name as given, not of a link's target. A bare "door.cfg" has an
    // empty parent, for which "." stands in.
    const std::string parent = std::filesystem::path(whole).parent_path().string();
    opened.directory =
        Descriptor(::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (opened.directory.get() < 0) return systemFailure(path, errno);
  }
  return opened;
}

// The longest ledger directory tolvy's DOS paths reach: "C:" before it and "\TOLVY.DAT"
// after it make the 129 characters of a DOS full path.
constexpr std::size_t kLongestLedgerDirectory = 117;

std::string octalMode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode & 07777));
  return text;
}

std::string cannotEnterAndWrite(const struct stat& status, int reason) {
  if (reason == EROFS) return "it is on a read-only file system, and tolvy must write in it";
  return "this user (uid " + std::to_string(::geteuid()) +
         ") cannot enter it and write in it, as tolvy must (mode " + octalMode(status.st_mode) +
         ", owner uid " + std::to_string(status.st_uid) + ")";
}

std::string tooLongForDos(std::size_t length) {
  return "its path is " + std::to_string(length) + " characters long (links resolved), over the " +
         std::to_string(kLongestLedgerDirectory) + " that tolvy's DOS paths reach";
}

}  // namespace

DoorFailure systemFailure(std::string_view path, int error) {
  return DoorFailure{
      .refusal = Refusal::system, .path = std::string(path), .reason = strerror(error)};
}

// Carries on after a short write: if 4 of 10 bytes are taken, the next call offers the remaining
// 6. A write that takes nothing counts as failure, which keeps the loop from spinning.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

DoorResult<BoardFile> readBoardFile(std::string_view path, const BoardFileChecks& checks) {
  DoorResult<WalkedOpen> opened = checks.refuseLinks
                                      ? openWithoutLinks(path)
                                      : openFollowingLinks(path, checks.requireDirectoryOwner);
  if (!opened.ok()) return opened.failure();
  // Borrowed: opened keeps ownership and has to live until the last read.
  const int fd = opened.value().file.get();
  struct stat status {};
  if (::fstat(fd, &status) != 0) return systemFailure(path, errno);
  if (S_ISDIR(status.st_mode)) return systemFailure(path, EISDIR);
  if (!S_ISREG(status.st_mode)) return refused(Refusal::notRegular, path);
  if (static_cast<std::size_t>(status.st_size) > checks.largest) {
    return refused(Refusal::tooLarge, path);
  }
  // The directory descriptor is set here on both routes: the walk always keeps it, and
  // openFollowingLinks was asked for it with this same flag.
  if (checks.requireDirectoryOwner) {
    struct stat directory {};
    if (::fstat(opened.value().directory.get(), &directory) != 0) {
      return systemFailure(path, errno);
    }
    if (directory.st_uid != status.st_uid) return refused(Refusal::otherOwner, path);
  }
  // Read one byte past the bound, so that a file grown since it was looked at is refused
  // as well, never read whole.
  BoardFile file{.bytes = std::string(checks.largest + 1, '\0'), .path = std::string(path)};
  std::size_t have = 0;
  while (have < file.bytes.size()) {
    const ssize_t got = ::read(fd, file.bytes.data() + have, file.bytes.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return systemFailure(path, errno);
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  // With largest at 100 the buffer holds 101 bytes: a file of 100 ends with have at 100 and is
  // accepted, while one that yields 101 is refused.
  if (have > checks.largest) return refused(Refusal::tooLarge, path);
  file.bytes.resize(have);
  return file;
}

// Follows links and opens nothing, so the answer holds only for the moment of the look. A
// directory is notRegular here, whereas readBoardFile reports it as EISDIR.
DoorStatus checkRegularFile(std::string_view path) {
  struct stat status {};
  if (::stat(std::string(path).c_str(), &status) != 0) {
    const int reason = errno;
    if (reason == ENOENT) return DoorFailure{Refusal::missing, std::string(path), strerror(reason)};
    return systemFailure(path, reason);
  }
  if (!S_ISREG(status.st_mode)) return refused(Refusal::notRegular, path);
  return std::nullopt;
}

DoorResult<std::vector<std::string>> directoryEntries(std::string_view directory) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(std::string(directory).c_str()),
                                                    ::closedir);
  if (!listing) return systemFailure(directory, errno);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name(entry->d_name);
    // The name is copied because the next readdir may overwrite the entry. Names stay in the order
    // the system lists them, unsorted.
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

DoorResult<DirectoryFacts> ledgerDirectory(std::string_view path) {
  const std::string directory(path);
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0) return systemFailure(path, errno);
  if (!S_ISDIR(status.st_mode)) return systemFailure(path, ENOTDIR);
  // tolvy runs in it and makes tolvy.tmp there: a directory this user cannot enter and
  // write in fails every run, found here rather than as the start of tolvy refused.
  if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    const int reason = errno;
    if (reason != EACCES && reason != EPERM && reason != EROFS) return systemFailure(path, reason);
    return DoorFailure{.refusal = Refusal::system,
                       .path = directory,
                       .reason = cannotEnterAndWrite(status, reason)};
  }
  const std::unique_ptr<char, void (*)(void*)> real(::realpath(directory.c_str(), nullptr), ::free);
  if (!real) return systemFailure(path, errno);
  if (const std::size_t length = std::strlen(real.get()); length > kLongestLedgerDirectory) {
    return DoorFailure{
        .refusal = Refusal::system, .path = directory, .reason = tooLongForDos(length)};
  }
  return DirectoryFacts{.writableByOthers = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0};
}

DoorResult<int> openLogFile(std::string_view path) {
  // A FIFO or a device there is refused before it is opened; the open itself neither blocks
  // nor takes a terminal, should one be put there in between.
  struct stat existing {};
  // Links are left to the open, whose O_NOFOLLOW turns them into throughLink; a missing file is no
  // failure, since O_CREAT makes it.
  if (::lstat(std::string(path).c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
    if (DoorStatus special = refuseSpecialFile(existing, path)) return *special;
  }
  Descriptor log(
      ::open(std::string(path).c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (log.get() < 0) {
    const int reason = errno;
    if (reason == ELOOP) return refused(Refusal::throughLink, path);
    // ENXIO is what a non-blocking, write-only open gives for a FIFO without a reader.
    if (reason == ENXIO) return refused(Refusal::notRegular, path);
    return systemFailure(path, reason);
  }
  struct stat status {};
  if (::fstat(log.get(), &status) != 0) return systemFailure(path, errno);
  if (!S_ISREG(status.st_mode)) return refused(Refusal::notRegular, path);
  ::fcntl(log.get(), F_SETFL, O_WRONLY | O_APPEND);
  // Never one of the standard handles, which the launcher's own messages take.
  if (log.get() <= STDERR_FILENO) {
    // Takes the lowest free number from 3 up, as needed when the launcher was started with a
    // standard handle closed. The duplicate shares the open file's status flags, so it still
    // appends.
    Descriptor above(::fcntl(log.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    if (above.get() < 0) return systemFailure(path, errno);
    log = std::move(above);
  }
  // From here the caller owns the descriptor and has to close it.
  return log.release();
}

// The line goes out in a single write so that, on a descriptor opened with O_APPEND, it lands at
// the end in one piece; a short write is therefore reported, not continued. No line feed is added,
// so the caller includes it. The path serves only the failure message.
DoorStatus appendLine(int fd, std::string_view path, std::string_view line) {
  ssize_t written = -1;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) return systemFailure(path, errno);
  if (static_cast<std::size_t>(written) != line.size()) {
    return DoorFailure{Refusal::system, std::string(path), "the write was cut short"};
  }
  return std::nullopt;
}

}  // namespace tolvy::host
