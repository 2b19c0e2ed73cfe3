#pragma once

#include <string>
#include <string_view>

namespace tolvy::launcher {

/// The bytes with a carriage return put before every line feed that has none, so that
/// tolvy's line rules see each line of a board that writes LF alone; every other byte is
/// kept as it is ("a\nb\r\nc\n" -> "a\r\nb\r\nc\r\n").
std::string withDosLineEnds(std::string_view bytes);

/// The drop file's three lines that the run takes, as tolvy's line rules read them (a line
/// ends at a carriage return, end of file at 1Ah); empty for a line the file lacks.
struct CallerLines {
  std::string name;      // line 10
  std::string calls;     // line 16
  std::string messages;  // line 52
};
CallerLines callerLines(std::string_view dosBytes);

/// The drop file's bytes. When there is no file of that name, one in the same directory
/// whose name differs only in letter case is read instead (the first in byte order).
/// Throws LaunchError for a file that is missing, unreadable or not a regular file.
std::string readDropFile(const std::string& path);

/// The copy of the drop file that tolvy reads, DOOR.SYS in a directory of its own whose
/// every name is a DOS name, so tolvy's name rules find it whatever the original's path;
/// removed with its directory when the copy goes.
class PrivateCopy {
 public:
  /// Under $TMPDIR when it is short and made of DOS names, else under /tmp. Throws
  /// LaunchError.
  explicit PrivateCopy(std::string_view bytes);
  ~PrivateCopy();
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string directory_;
  std::string path_;
};

}  // namespace tolvy::launcher
