#include "runtime/file_names.h"

#include <array>
#include <optional>

#include "host/dos_name.h"

namespace tolvy {
namespace {

using host::isNameSeparator;
using host::upperAscii;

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
// own characters are looked at for wildcards, never the current directory's.
class PathBuilder {
 public:
  explicit PathBuilder(FailurePlace at) : at_(at) {}

  void grow(std::string_view text) {
    if (path_.size() + text.size() > kLongestFullPath) refuse();
    path_ += text;
  }

  void startName() { nameStart_ = path_.size(); }

  // Called with the path ending in a separator. "." and ".." are copied like any part
  // before they are recognised, so they count against the length while they are there.
  void addPart(std::string_view part) {
    if (part == "." || part == "..") {
      if (path_.size() + part.size() > kLongestFullPath) refuse();
      if (part == "..") dropLastPart();
      separatorTaken_ = true;
      return;
    }
    const std::optional<std::string> dosPart = host::dosNamePart(part);
    if (!dosPart) refuse();
    grow(*dosPart);
  }

  // The separator after "." or ".." is the one already ending the path.
  void addSeparator(char separator) {
    if (separatorTaken_) {
      separatorTaken_ = false;
      return;
    }
    grow(std::string_view(&separator, 1));
  }

  std::string finish() {
    for (std::size_t i = nameStart_; i < path_.size(); ++i) {
      if (path_[i] == '*' || path_[i] == '?') refuse();
    }
    return std::move(path_);
  }

 private:
  [[noreturn]] void refuse() const { raiseRunTimeError(ErrorNumber::badFileName, at_); }

  // The part before the path's last separator goes; the separator before that part stays.
  void dropLastPart() {
    if (path_.size() <= kRootLength) refuse();
    std::size_t end = path_.size() - 1;
    while (end > kRootLength && !isNameSeparator(path_[end - 1])) --end;
    path_.resize(end);
    if (nameStart_ > end) nameStart_ = end;
  }

  FailurePlace at_;
  std::string path_;
  std::size_t nameStart_ = 0;
  bool separatorTaken_ = false;
};

}  // namespace

FullPath fullPath(host::Directory& directory, std::string_view name, FailurePlace at) {
  if (name.empty()) raiseRunTimeError(ErrorNumber::badFileNameOrNumber, at);
  if (namesDevice(name)) return FullPath{upperAscii(name.substr(0, 5)), true};

  char drive = 0;
  if (name.size() >= 2 && name[1] == ':') {
    drive = upperAscii(name[0]);
    name.remove_prefix(2);
  } else {
    drive = directory.currentDrive();
  }
  PathBuilder builder(at);
  builder.grow(std::string{drive, ':'});

  if (name.empty() || !isNameSeparator(name.front())) {
    const host::DosResult<std::string> current = directory.currentDirectory(drive);
    if (!current.ok()) raiseRunTimeError(ErrorNumber::deviceUnavailable, at);
    builder.grow("\\");
    if (!current.value.empty()) {
      builder.grow(current.value);
      if (!isNameSeparator(current.value.back())) builder.grow("\\");
    }
  }
  builder.startName();

  std::size_t partStart = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !isNameSeparator(name[i])) continue;
    const std::string_view part = name.substr(partStart, i - partStart);
    if (!part.empty()) builder.addPart(part);
    if (i < name.size()) builder.addSeparator(name[i]);
    partStart = i + 1;
  }
  return FullPath{builder.finish(), false};
}

}  // namespace tolvy
