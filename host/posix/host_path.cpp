#include "host/posix/host_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "host/dos_name.h"
#include "host/posix/errno_map.h"

namespace tolvy::host {
namespace {

std::string joinHostPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::vector<std::string_view> splitComponents(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !isNameSeparator(path[i])) continue;
    components.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return components;
}

// The rest of path after prefix and one separator, when path begins with the prefix's
// components; a slash and a backslash separate alike.
std::optional<std::string_view> afterPrefix(std::string_view path, std::string_view prefix) {
  if (prefix.empty() || path.size() <= prefix.size()) return std::nullopt;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const bool bothSeparators = isNameSeparator(path[i]) && isNameSeparator(prefix[i]);
    if (path[i] != prefix[i] && !bothSeparators) return std::nullopt;
  }
  if (!isNameSeparator(path[prefix.size()])) return std::nullopt;
  return path.substr(prefix.size() + 1);
}

}  // namespace

std::string HostPath::path() const {
  return joinHostPath(directory, name);
}

DosResult<std::optional<std::string>> findEntry(const std::string& directory,
                                                std::string_view component) {
  using Found = std::optional<std::string>;
  if (component.empty() || component == "." || component == ".." ||
      component.find('\0') != std::string_view::npos) {
    return Found{};
  }
  struct stat status {};
  const std::string exact = joinHostPath(directory, component);
  if (::lstat(exact.c_str(), &status) == 0) return Found{std::string(component)};
  if (errno != ENOENT) return dosErrorFromErrno(errno, HostCall::directoryLookup);

  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return dosErrorFromErrno(errno, HostCall::directoryLookup);
  Found upperMatch;
  Found shortMatch;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (upperAscii(name) == component) {
      if (!upperMatch || name < *upperMatch) upperMatch = std::string(name);
    } else if (!upperMatch && dosNamePart(name) == component) {
      if (!shortMatch || name < *shortMatch) shortMatch = std::string(name);
    }
  }
  const int listingError = errno;
  ::closedir(listing);
  if (listingError != 0) return dosErrorFromErrno(listingError, HostCall::directoryLookup);
  if (upperMatch) return upperMatch;
  return shortMatch;
}

DosResult<HostPath> resolveHostPath(std::string_view fullPath, std::string_view workingDirectory) {
  if (fullPath.size() < 3 || upperAscii(fullPath[0]) != 'C' || fullPath[1] != ':' ||
      !isNameSeparator(fullPath[2])) {
    return DosError::pathNotFound;
  }
  std::string_view rest = fullPath.substr(3);
  std::string directory = "/";
  if (const std::optional<std::string_view> inWorking = afterPrefix(rest, workingDirectory)) {
    directory = ".";
    rest = *inWorking;
  }

  const std::vector<std::string_view> components = splitComponents(rest);
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    const DosResult<std::optional<std::string>> found = findEntry(directory, components[i]);
    if (!found.ok()) return found.error;
    if (!found.value) return DosError::pathNotFound;
    directory = joinHostPath(directory, *found.value);
    if (!isDirectory(directory)) return DosError::pathNotFound;
  }

  const std::string_view last = components.back();
  if (last.empty()) return DosError::fileNotFound;
  const DosResult<std::optional<std::string>> found = findEntry(directory, last);
  if (!found.ok()) return found.error;
  if (found.value) return HostPath{directory, *found.value, true};
  return HostPath{directory, lowerAscii(last), false};
}

}  // namespace tolvy::host
