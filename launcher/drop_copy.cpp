/*
 * Reads the board's drop file and gives tolvy a private copy at a path made of DOS names.
 * readDropFile returns the bytes as they are; withDosLineEnds adds the carriage returns that
 * callerLines depends on. PrivateCopy writes the bytes it is given, unchanged, into a fresh
 * directory, and its lifetime is that of the file, so it must outlive every use of path().
 */
#include "launcher/drop_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "launcher/launch_error.h"
#include "text/ascii_case.h"
#include "text/dos_name.h"

namespace tolvy::launcher {
namespace {

constexpr char kEndOfFileMark = 0x1A;
constexpr std::size_t kLongestTempBase = 64;
constexpr int kNameAttempts = 100;

// A part that tolvy's name rules keep as it is, so the copy's path needs no short forms.
bool isPlainDosName(std::string_view part) {
  if (part.find_first_of("*?") != std::string_view::npos) return false;
  const std::optional<std::string> dosName = text::dosNamePart(part);
  return dosName && dosName->size() == part.size();
}

// TMPDIR counts only when it is absolute, has at most 64 characters once trailing slashes are
// dropped, and consists of plain DOS names; otherwise the base is /tmp. A relative "work" gives
// "/tmp", and "/" alone is accepted.
std::string tempBase() {
  const char* value = std::getenv("TMPDIR");
  if (value == nullptr) return "/tmp";
  std::string base(value);
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base.empty() || base.front() != '/' || base.size() > kLongestTempBase) return "/tmp";
  const std::string_view rest = std::string_view(base).substr(1);
  if (rest.empty()) return base;
  for (const std::string_view part : text::splitComponents(rest)) {
    if (!isPlainDosName(part)) return "/tmp";
  }
  return base;
}

// Upper case, so that no entry can match tolvy's upper-cased name more exactly.
std::string uniqueName(std::mt19937& random) {
  constexpr std::string_view kSymbols = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::uniform_int_distribution<std::size_t> pick(0, kSymbols.size() - 1);
  std::string name = "TOLV";
  for (int i = 0; i < 4; ++i) name += kSymbols[pick(random)];
  return name;
}

std::optional<std::string> sameNameInOtherCase(const std::string& path) {
  const std::filesystem::path wanted(path);
  const std::filesystem::path parent = wanted.has_parent_path() ? wanted.parent_path() : ".";
  const std::string name = wanted.filename().string();
  std::vector<std::string> matches;
  std::error_code error;
  // The error_code forms keep a failed directory read from throwing: the loop ends and the matches
  // found so far still count.
  for (std::filesystem::directory_iterator entry(parent, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string candidate = entry->path().filename().string();
    if (text::equalsFolded(candidate, name)) matches.push_back(candidate);
  }
  if (matches.empty()) return std::nullopt;
  // Directory order is unspecified, so the smallest name is taken to make the choice repeatable:
  // of "door.sys" and "DOOR.SYS" the second wins, since "D" sorts before "d".
  return (parent / *std::min_element(matches.begin(), matches.end())).string();
}

void writeAllOrRaise(int fd, std::string_view bytes, const std::string& path) {
  // write may take only part of the bytes, so the loop goes on with the rest.
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that returns 0 sets no errno, so ENOSPC is reported for it. The code is saved
      // first because close may change errno.
      const int error = written < 0 ? errno : ENOSPC;
      ::close(fd);
      raiseLaunchError("cannot write the private copy", path, error);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

std::string withDosLineEnds(std::string_view bytes) {
  std::string result;
  result.reserve(bytes.size() + bytes.size() / 16);
  char previous = '\0';
  for (const char byte : bytes) {
    // previous holds the last input byte, not an added one, so "\n\n" becomes "\r\n\r\n".
    if (byte == '\n' && previous != '\r') result += '\r';
    result += byte;
    previous = byte;
  }
  return result;
}

// The text should have been through withDosLineEnds: a bare line feed does not end a line here, so
// "a\nb\r\n" would count as the single line "a\nb" and shift the numbers of all that follow.
CallerLines callerLines(std::string_view dosBytes) {
  CallerLines lines;
  int number = 1;
  std::string current;
  const auto keep = [&] {
    if (number == 10) lines.name = current;
    if (number == 16) lines.calls = current;
    if (number == 52) lines.messages = current;
    current.clear();
    ++number;
  };
  for (std::size_t i = 0; i < dosBytes.size() && dosBytes[i] != kEndOfFileMark; ++i) {
    const char byte = dosBytes[i];
    if (byte == '\r') {
      // The line feed of a CR LF pair is skipped, or it would begin the next line's text.
      if (i + 1 < dosBytes.size() && dosBytes[i + 1] == '\n') ++i;
      keep();
    } else if (byte != '\0') {
      current += byte;
    }
  }
  if (!current.empty()) keep();  // a last line without its line end
  return lines;
}

std::string readDropFile(const std::string& path) {
  std::string opened = path;
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the regular-file check
  // below then refuses it.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // Only a missing file starts the search by letter case; a file that exists but cannot be opened
  // is reported under its own name.
  if (fd < 0 && errno == ENOENT) {
    if (const std::optional<std::string> other = sameNameInOtherCase(path)) {
      opened = *other;
      fd = ::open(opened.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) raiseLaunchError("cannot read the drop file", opened, errno);
    } else {
      raiseLaunchError("cannot read the drop file", path, ENOENT);
    }
  }
  if (fd < 0) raiseLaunchError("cannot read the drop file", path, errno);
  struct stat status {};
  // The open descriptor is examined rather than the path, so the file checked is the one read.
  const bool statted = ::fstat(fd, &status) == 0;
  if (!statted || !S_ISREG(status.st_mode)) {
    const int error = !statted ? errno : S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    raiseLaunchError("cannot read the drop file", opened, error);
  }
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      raiseLaunchError("cannot read the drop file", opened, error);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

PrivateCopy::PrivateCopy(std::string_view bytes) {
  const std::string base = tempBase();
  std::mt19937 random(std::random_device{}());
  for (int attempt = 0;; ++attempt) {
    std::string candidate = base + "/" + uniqueName(random);
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      directory_ = std::move(candidate);
      break;
    }
    // Only a name already taken is worth another try; any other error is raised at once. Since
    // mkdir fails on an existing name, success means this object made the directory.
    if (errno != EEXIST || attempt == kNameAttempts) {
      raiseLaunchError("cannot make a private directory in", base, errno);
    }
  }
  path_ = directory_ + "/DOOR.SYS";
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // A constructor that throws gets no destructor call, so each failure from here on must itself
  // remove what was made.
  if (fd < 0) {
    const int error = errno;
    ::rmdir(directory_.c_str());
    raiseLaunchError("cannot write the private copy", path_, error);
  }
  try {
    // On failure writeAllOrRaise has already closed fd, so the handler only removes the file and
    // directory.
    writeAllOrRaise(fd, bytes, path_);
  } catch (...) {
    ::unlink(path_.c_str());
    ::rmdir(directory_.c_str());
    throw;
  }
  // Some file systems report a failed write only at close, so its result decides whether the copy
  // is whole.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(path_.c_str());
    ::rmdir(directory_.c_str());
    raiseLaunchError("cannot write the private copy", path_, error);
  }
}

// The file goes first, because rmdir removes only an empty directory.
PrivateCopy::~PrivateCopy() {
  ::unlink(path_.c_str());
  ::rmdir(directory_.c_str());
}

}  // namespace tolvy::launcher
