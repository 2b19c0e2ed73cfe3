/*
 * Turns a DOS full path into a host path by walking its directories one at a time, from "/" or
 * from ".", and matching each component against what the directory holds. resolveHostPath leaves
 * all but the last component to resolveParentDirectory and looks the last one up itself; both go
 * through findEntry to findEntries, where the directory is read. Nothing is kept between calls:
 * the caller reads the working directory once and passes it in.
 */
#include "host/posix/host_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "host/posix/errno_map.h"
#include "text/dos_name.h"
#include "text/entry_match.h"

namespace tolvy::host {
namespace {

// The root already ends in a slash, so "/" and "srv" give "/srv", not "//srv"; an empty directory
// counts as the root.
std::string joinHostPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// An inode number is unique only within its device, so both are kept.
std::optional<FileIdentity> identityOf(const struct stat& status) {
  return FileIdentity{status.st_dev, status.st_ino};
}

// "/srv/bbs" gives "SRV\BBS", and "/" gives an empty string.
std::string dosFormOf(std::string_view hostPath) {
  std::string dos;
  for (const char c : hostPath.substr(hostPath.starts_with('/') ? 1 : 0)) {
    dos += c == '/' ? '\\' : text::upperAscii(c);
  }
  if (!dos.empty() && dos.back() == '\\') dos.pop_back();
  return dos;
}

}  // namespace

std::string HostPath::path() const {
  return joinHostPath(directory, name);
}

DosResult<WorkingDirectory> readWorkingDirectory() {
  std::vector<char> buffer(256);
  // ERANGE means the buffer was too small, so it doubles (256, 512, 1024) until the path fits.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return dosErrorFromErrno(errno, HostCall::directoryLookup);
    buffer.resize(buffer.size() * 2);
  }
  WorkingDirectory working{dosFormOf(buffer.data()), std::nullopt};
  struct stat status {};
  // A failed stat is no error: the identity stays empty, and a path of several components is then
  // not recognised as ending in the working directory.
  if (::stat(".", &status) == 0) working.identity = identityOf(status);
  return working;
}

DosResult<std::vector<std::optional<std::string>>> findEntries(
    const std::string& directory, std::span<const std::string_view> components) {
  std::vector<std::optional<std::string>> found(components.size());
  // An entry named exactly so is the pick whatever else the directory holds, so an lstat can
  // save the listing; the others share one.
  std::vector<std::pair<std::size_t, text::EntryMatch>> listed;
  for (std::size_t i = 0; i < components.size(); ++i) {
    text::EntryMatch match(components[i]);
    if (match.settled()) continue;  // a component that names nothing
    struct stat status {};
    const std::string exact = joinHostPath(directory, components[i]);
    // lstat, not stat, so that a symbolic link counts as an entry even when its target is gone.
    if (::lstat(exact.c_str(), &status) == 0) {
      found[i] = std::string(components[i]);
    } else if (errno == ENOENT) {
      listed.emplace_back(i, match);
    } else {
      // Any failure but ENOENT ends the lookup for all the components, not just this one.
      return dosErrorFromErrno(errno, HostCall::directoryLookup);
    }
  }
  if (listed.empty()) return found;

  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return dosErrorFromErrno(errno, HostCall::directoryLookup);
  // readdir returns null both at the end and on failure; only errno, cleared first, tells them
  // apart. It is saved before closedir can change it.
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    for (auto& [component, match] : listed) match.offer(name);
  }
  const int listingError = errno;
  ::closedir(listing);
  if (listingError != 0) return dosErrorFromErrno(listingError, HostCall::directoryLookup);
  for (auto& [component, match] : listed) {
    if (std::optional<text::EntryMatch::Pick> picked = match.picked()) {
      found[component] = std::move(picked->name);
    }
  }
  return found;
}

DosResult<std::optional<std::string>> findEntry(const std::string& directory,
                                                std::string_view component) {
  DosResult<std::vector<std::optional<std::string>>> found =
      findEntries(directory, std::span(&component, 1));
  if (!found.ok()) return found.error;
  return std::move(found.value.front());
}

DosResult<ParentDirectory> resolveParentDirectory(std::string_view fullPath,
                                                  const WorkingDirectory& working) {
  if (fullPath.size() < 3 || text::upperAscii(fullPath[0]) != 'C' || fullPath[1] != ':' ||
      !text::isNameSeparator(fullPath[2])) {
    return DosError::pathNotFound;
  }
  std::string_view rest = fullPath.substr(3);
  std::string directory = "/";
  bool fromWorkingDirectory = false;
  // The rest is walked from ".", so the directories above the working directory are not searched
  // by name.
  if (const std::optional<std::string_view> inWorking = text::afterPrefix(rest, working.dosForm)) {
    directory = ".";
    rest = *inWorking;
    fromWorkingDirectory = true;
  }

  const std::vector<std::string_view> components = text::splitComponents(rest);
  // Stays empty when the path has a single component, since no directory is walked; the starting
  // point then decides whether this is the working directory.
  std::optional<FileIdentity> reached;
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    const DosResult<std::optional<std::string>> found = findEntry(directory, components[i]);
    if (!found.ok()) return found.error;
    if (!found.value) return DosError::pathNotFound;
    directory = joinHostPath(directory, *found.value);
    struct stat status {};
    // stat follows links here, so a symbolic link to a directory can be walked through.
    if (::stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      return DosError::pathNotFound;
    }
    reached = identityOf(status);
  }

  const std::string_view last = components.back();
  if (last.empty()) return DosError::fileNotFound;
  // The directory a path reaches by other names is the working directory all the same.
  const bool isWorking = components.size() == 1
                             ? fromWorkingDirectory || working.dosForm.empty()
                             : working.identity.has_value() && reached == working.identity;
  // last still points into the caller's fullPath, which must outlive the result.
  return ParentDirectory{std::move(directory), last, isWorking};
}

DosResult<HostPath> resolveHostPath(std::string_view fullPath, const WorkingDirectory& working) {
  const DosResult<ParentDirectory> parent = resolveParentDirectory(fullPath, working);
  if (!parent.ok()) return parent.error;
  const ParentDirectory& at = parent.value;
  const DosResult<std::optional<std::string>> found = findEntry(at.directory, at.last);
  if (!found.ok()) return found.error;
  if (found.value) return HostPath{at.directory, *found.value, true, at.isWorkingDirectory};
  // A missing entry is still a success, so that a caller can create it: "DOOR.SYS" becomes
  // "door.sys".
  return HostPath{at.directory, text::lowerAscii(at.last), false, at.isWorkingDirectory};
}

}  // namespace tolvy::host
