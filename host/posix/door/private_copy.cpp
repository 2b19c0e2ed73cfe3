/*
 * Picks a base directory and places one file in a fresh directory below it, readable by this user
 * alone. The base is tested part by part from the root down. Making the copy records the directory
 * and then the file as they come about, so that removal, which also runs on failure and on
 * destruction, knows what to take away.
 */
#include "host/posix/door/private_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "host/posix/door/board_files.h"
#include "text/dos_name.h"

namespace tolvy::host {
namespace {

constexpr std::size_t kLongestBase = 64;
constexpr int kNameAttempts = 100;

// A part that tolvy's name rules keep as it is, so the copy's path needs no short forms.
bool isPlainDosName(std::string_view part) {
  if (part.find_first_of("*?") != std::string_view::npos) return false;
  const std::optional<std::string> dosName = text::dosNamePart(part);
  // Only the lengths are compared: a shortened part fails, one with merely changed characters
  // passes.
  return dosName && dosName->size() == part.size();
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
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  for (int attempt = 0;; ++attempt) {
    std::string candidate = joined(base, text::privateCopyName(random()));
    // mkdir fails with EEXIST when anything has the name, so success means the directory is new.
    // Only then is it recorded, and remove never touches another's.
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      directory_ = std::move(candidate);
      break;
    }
    if (errno != EEXIST || attempt == kNameAttempts) return systemFailure(base, errno);
  }
  path_ = directory_ + "/DOOR.SYS";
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Built before remove, whose own calls may change errno and which clears path_.
    const DoorFailure failure = systemFailure(path_, errno);
    remove();
    return failure;
  }
  const bool written = writeAll(fd, bytes);
  // Kept before close can overwrite errno; ENOSPC stands in when the failed write left none.
  const int writeError = written ? 0 : (errno != 0 ? errno : ENOSPC);
  if (::close(fd) != 0 || !written) {
    const DoorFailure failure = systemFailure(path_, written ? errno : writeError);
    remove();
    return failure;
  }
  return path_;
}

void PrivateCopy::remove() {
  // The file goes first, because rmdir takes only an empty directory. The cleared fields make a
  // second call do nothing.
  if (!path_.empty()) ::unlink(path_.c_str());
  if (!directory_.empty()) ::rmdir(directory_.c_str());
  path_.clear();
  directory_.clear();
}

}  // namespace tolvy::host
