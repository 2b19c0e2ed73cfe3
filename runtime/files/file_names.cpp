#include "runtime/files/file_names.h"

#include <array>
#include <optional>
#include <variant>

#include "text/dos_name.h"

namespace tolvy {
namespace {

using text::isNameSeparator;
using text::upperAscii;

constexpr std::size_t kLongestFullPath = 129;
constexpr std::size_t kRootLength = 3;  // "C:\"

bool namesDevice(std::string_view name) {
  constexpr std::array<std::string_view, 9> kDevices{"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                     "LPT1", "LPT2", "LPT3", "PIPE"};
  if (name.size() < 5 || name[4] != ':') return false;
  const std::string device = upperAscii(name.substr(0, 4));
  for (const std::string_view known : kDevices) {
    if (device == known) return true;
  }
  return false;
}

// The path as it is built. What came from the name starts at nameStart: only the name's
// own characters are looked at for wildcards, never the current directory's. Each step
// answers false when the name must be refused with "Bad file name".
class PathBuilder {
 public:
  [[nodiscard]] bool grow(std::string_view text) {
    if (path_.size() + text.size() > kLongestFullPath) return false;
    path_ += text;
    return true;
  }

  void startName() { nameStart_ = path_.size(); }

  // Called with the path ending in a separator. "." and ".." are copied like any part
  // before they are recognised, so they count against the length while they are there.
  [[nodiscard]] bool addPart(std::string_view part) {
    if (part == "." || part == "..") {
      if (path_.size() + part.size() > kLongestFullPath) return false;
      if (part == ".." && !dropLastPart()) return false;
      separatorTaken_ = true;
      return true;
    }
    const std::optional<std::string> dosPart = text::dosNamePart(part);
    return dosPart && grow(*dosPart);
  }

  // The separator after "." or ".." is the one already ending the path.
  [[nodiscard]] bool addSeparator(char separator) {
    if (separatorTaken_) {
      separatorTaken_ = false;
      return true;
    }
    return grow(std::string_view(&separator, 1));
  }

  std::optional<std::string> finish() {
    for (std::size_t i = nameStart_; i < path_.size(); ++i) {
      if (path_[i] == '*' || path_[i] == '?') return std::nullopt;
    }
    return std::move(path_);
  }

 private:
  // The part before the path's last separator goes; the separator before that part stays.
  bool dropLastPart() {
    if (path_.size() <= kRootLength) return false;
    std::size_t end = path_.size() - 1;
    while (end > kRootLength && !isNameSeparator(path_[end - 1])) --end;
    path_.resize(end);
    if (nameStart_ > end) nameStart_ = end;
    return true;
  }

  std::string path_;
  std::size_t nameStart_ = 0;
  bool separatorTaken_ = false;
};

// The drive a name gives ("A:NAME"), taken off the name, or the current drive.
char takeDrive(host::Directory& directory, std::string_view& name) {
  if (name.size() < 2 || name[1] != ':') return directory.currentDrive();
  const char drive = upperAscii(name[0]);
  name.remove_prefix(2);
  return drive;
}

// What stands before a name that does not start at the root: "C:" becomes "C:\BBS\", the
// root and the drive's current directory with a separator after it.
std::optional<ErrorNumber> addCurrentDirectory(host::Directory& directory, char drive,
                                               PathBuilder& builder) {
  const host::DosResult<std::string> current = directory.currentDirectory(drive);
  if (!current.ok()) return ErrorNumber::deviceUnavailable;
  const std::string& path = current.value;
  const bool endsInSeparator = path.empty() || isNameSeparator(path.back());
  if (!builder.grow("\\") || !builder.grow(path) || (!endsInSeparator && !builder.grow("\\"))) {
    return ErrorNumber::badFileName;
  }
  return std::nullopt;
}

// The name's parts and separators, one by one; false for a name the rules refuse.
[[nodiscard]] bool addParts(std::string_view name, PathBuilder& builder) {
  std::size_t partStart = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !isNameSeparator(name[i])) continue;
    const std::string_view part = name.substr(partStart, i - partStart);
    if (!part.empty() && !builder.addPart(part)) return false;
    if (i < name.size() && !builder.addSeparator(name[i])) return false;
    partStart = i + 1;
  }
  return true;
}

// The full path, or the error that refuses the name.
std::variant<FullPath, ErrorNumber> buildFullPath(host::Directory& directory,
                                                  std::string_view name) {
  if (name.empty()) return ErrorNumber::badFileNameOrNumber;
  if (namesDevice(name)) return FullPath{upperAscii(name.substr(0, 5)), true};
  const char drive = takeDrive(directory, name);
  PathBuilder builder;
  if (!builder.grow(std::string{drive, ':'})) return ErrorNumber::badFileName;
  if (name.empty() || !isNameSeparator(name.front())) {
    if (const std::optional<ErrorNumber> refusal = addCurrentDirectory(directory, drive, builder)) {
      return *refusal;
    }
  }
  builder.startName();
  if (!addParts(name, builder)) return ErrorNumber::badFileName;
  std::optional<std::string> path = builder.finish();
  if (!path) return ErrorNumber::badFileName;
  return FullPath{std::move(*path), false};
}

}  // namespace

FullPath fullPath(host::Directory& directory, std::string_view name, FailurePlace at) {
  std::variant<FullPath, ErrorNumber> built = buildFullPath(directory, name);
  if (const ErrorNumber* refusal = std::get_if<ErrorNumber>(&built))
    raiseRunTimeError(*refusal, at);
  return std::get<FullPath>(std::move(built));
}

std::optional<FullPath> fullPathIfValid(host::Directory& directory, std::string_view name) {
  std::variant<FullPath, ErrorNumber> built = buildFullPath(directory, name);
  if (std::holds_alternative<ErrorNumber>(built)) return std::nullopt;
  return std::get<FullPath>(std::move(built));
}

}  // namespace tolvy
