// Any name under a current directory of 0 to 14 parts: fullPath refuses it with one of its
// three errors, each exactly when its rule says, or gives a full path of at most 129
// characters in DOS form that it gives back unchanged; the letter case of the name never
// matters.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "runtime/failures/run_time_error.h"
#include "runtime/files/file_names.h"
#include "tests/support/fake_files.h"
#include "text/dos_name.h"

namespace {

using tolvy::ErrorNumber;
using tolvy::text::isNameSeparator;
using tolvy::text::upperAscii;

constexpr std::size_t kLongestFullPath = 129;

// A trap ends the process, which the fuzzer records as a crash together with the input. Unlike
// assert, it stays in builds with NDEBUG.
void check(bool holds) {
  if (!holds) __builtin_trap();
}

using Outcome = std::variant<tolvy::FullPath, ErrorNumber>;

// Only a RunTimeError becomes an outcome; any other exception leaves the target and counts as a
// crash.
Outcome outcomeOf(tolvy::host::Directory& directory, std::string_view name) {
  try {
    return tolvy::fullPath(directory, name, {});
  } catch (const tolvy::RunTimeError& error) {
    return error.number();
  }
}

bool sameOutcome(const Outcome& a, const Outcome& b) {
  // Both must be paths or both errors before std::get is used on b, which would throw on the wrong
  // kind.
  if (a.index() != b.index()) return false;
  if (const auto* error = std::get_if<ErrorNumber>(&a)) return *error == std::get<ErrorNumber>(b);
  const auto& pathA = std::get<tolvy::FullPath>(a);
  const auto& pathB = std::get<tolvy::FullPath>(b);
  return pathA.path == pathB.path && pathA.device == pathB.device;
}

// The colon must be the fifth character and what follows it is ignored: "com1:9600" names a
// device, "COM1" does not.
bool namesDevice(std::string_view name) {
  constexpr std::array<std::string_view, 9> kDevices{"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                     "LPT1", "LPT2", "LPT3", "PIPE"};
  if (name.size() < 5 || name[4] != ':') return false;
  const std::string word = upperAscii(name.substr(0, 4));
  for (const std::string_view device : kDevices) {
    if (word == device) return true;
  }
  return false;
}

// One part of a full path: up to eight characters, then perhaps a dot and up to three.
bool dosShapedPart(std::string_view part) {
  const std::size_t dot = part.find('.');
  const std::string_view base = part.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : part.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  // The length alone would let "A.B.C" through, as its extension "B.C" has three characters. "A."
  // passes, with an empty extension.
  if (extension.find('.') != std::string_view::npos) return false;
  for (const char byte : part) {
    if (tolvy::text::isForbiddenNameByte(byte) || byte == '*' || byte == '?') return false;
    if (byte >= 'a' && byte <= 'z') return false;
  }
  return true;
}

void checkFilePath(std::string_view name, std::string_view path) {
  check(path.size() >= 3 && path.size() <= kLongestFullPath);
  const bool driveGiven = name.size() >= 2 && name[1] == ':';
  check(path[0] == (driveGiven ? upperAscii(name[0]) : 'C'));
  check(path[1] == ':' && isNameSeparator(path[2]));
  std::size_t start = 3;
  // Runs one step past the last character, so the part with no separator after it is checked too.
  // In "C:\AB\C.D" the parts are "AB" and, at i = 9, "C.D"; "C:\" has a single empty part, which
  // is allowed.
  for (std::size_t i = 3; i <= path.size(); ++i) {
    if (i < path.size() && !isNameSeparator(path[i])) continue;
    const std::string_view part = path.substr(start, i - start);
    check(part.empty() || dosShapedPart(part));
    start = i + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  tolvy::testing::FakeFiles directory;
  // Fourteen parts of eight characters and 13 separators add 125 characters. With drive, colon and
  // separator in front that makes 128, one short of the limit, so relative names reach the refusal
  // of overlong paths.
  const int depth = data[0] % 15;
  for (int part = 0; part < depth; ++part) {
    if (part > 0) directory.currentDirectoryPath += '\\';
    directory.currentDirectoryPath += "ABCDEFGH";
  }
  // A single byte of input leaves an empty name here, the case that must give badFileNameOrNumber.
  const std::string_view name(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Outcome outcome = outcomeOf(directory, name);
  check(sameOutcome(outcome, outcomeOf(directory, upperAscii(name))));

  const bool otherDrive = name.size() >= 2 && name[1] == ':' && upperAscii(name[0]) != 'C';
  // "D:X" and "D:" depend on the current directory of drive D, which must end in
  // deviceUnavailable; "D:\X" begins at the root and needs none.
  const bool relative = name.size() < 3 || !isNameSeparator(name[2]);
  const bool needsOtherDirectory = !name.empty() && !namesDevice(name) && otherDrive && relative;

  if (const auto* error = std::get_if<ErrorNumber>(&outcome)) {
    check(*error == ErrorNumber::badFileNameOrNumber || *error == ErrorNumber::badFileName ||
          *error == ErrorNumber::deviceUnavailable);
    // Comparing the two truths checks the rule both ways: an empty name gives this error and no
    // other name does. badFileName is left for every other refusal.
    check((*error == ErrorNumber::badFileNameOrNumber) == name.empty());
    check((*error == ErrorNumber::deviceUnavailable) == needsOtherDirectory);
    return 0;
  }
  // The comparisons above run only after an error, so a name accepted that should have been
  // refused is caught here.
  check(!name.empty() && !needsOtherDirectory);
  const tolvy::FullPath& full = std::get<tolvy::FullPath>(outcome);
  check(full.device == namesDevice(name));
  if (full.device) {
    check(full.path == upperAscii(name.substr(0, 5)));
    return 0;
  }
  checkFilePath(name, full.path);
  // A full path has its drive and root, so resolving it again must not add the current directory
  // or change anything.
  check(sameOutcome(outcome, outcomeOf(directory, full.path)));
  return 0;
}
