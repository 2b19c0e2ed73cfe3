#pragma once

// The narrow seam between the run time and the operating system. Every method is
// DOS-shaped: it answers with a value or a DosError, never throws, and holds no policy. A file
// call's answer carries its extended error too (DosResult), so nothing of a failure is kept
// between calls.
//
// Implemented by:
// - the POSIX host, host/posix/ (built through host/native_host.h);
// - the Windows host, host/win32/ (the same, on Windows);
// - the fake host of the tests, tests/support/fake_host.h, in memory and scriptable.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_error.h"
#include "text/screen_geometry.h"

namespace tolvy::host {

using Handle = int;

enum class Access { read, write };

/// DOS file services on full paths in DOS form ("C:\BBS\TOLVY.DAT").
///
/// One lookup for one step: a host may keep what its lookup of a full path found for the one
/// call that comes next on the same path (the create after an open that found nothing, the open
/// after that create, the open after attributes), so that a file the run opens is looked up
/// once. That call then reaches the entry the lookup found, as DOS's own calls within one step
/// would; any other call, or one on another path, looks the name up afresh.
class FileStore {
 public:
  virtual ~FileStore() = default;
  /// 3Dh: opens an existing file, read-only or write-only, without emptying it.
  virtual DosResult<Handle> open(std::string_view fullPath, Access access) = 0;
  /// 3Ch: creates (or empties) a file with normal attributes, open for writing.
  virtual DosResult<Handle> create(std::string_view fullPath) = 0;
  /// 3Fh: reads up to buffer.size() bytes; 0 at the end of the data.
  virtual DosResult<std::size_t> read(Handle handle, std::span<char> buffer) = 0;
  /// 40h: writes the bytes and says how many were written; a count of zero cuts the
  /// file at its current position.
  virtual DosResult<std::size_t> write(Handle handle, std::span<const char> bytes) = 0;
  /// 42h: moves the file pointer to the end of the file.
  virtual DosResult<> seekToEnd(Handle handle) = 0;
  /// 3Eh: closes the handle; a handle opened for writing reaches the disk first.
  virtual DosResult<> close(Handle handle) = 0;
  /// 44h/00h: true when the handle is a character device (bit 7).
  virtual DosResult<bool> isCharacterDevice(Handle handle) = 0;
  /// 44h/01h: puts a character device into raw mode.
  virtual DosResult<> setRawMode(Handle handle) = 0;
};

/// Attribute bits as 43h/00h gives them: a directory, a disk file (archive), and a device or
/// any other entry that is no disk file.
inline constexpr std::uint8_t kDirectoryAttribute = 0x10;
inline constexpr std::uint8_t kArchiveAttribute = 0x20;
inline constexpr std::uint8_t kDeviceAttribute = 0x40;

/// DOS directory services: drives, the current directory, attributes, delete and rename, and
/// the lock of the current directory, on its lock file.
class Directory {
 public:
  virtual ~Directory() = default;
  /// 19h: the current drive letter, upper case.
  virtual char currentDrive() = 0;
  /// 47h: the current directory of the drive in DOS form, without drive and leading
  /// backslash ("HOME\SYSOP\BBS"; empty for the root); invalidDrive when there is none.
  virtual DosResult<std::string> currentDirectory(char drive) = 0;
  /// 43h/00h: the attributes of the entry a full path names: kDirectoryAttribute,
  /// kArchiveAttribute for a disk file, kDeviceAttribute for anything else. fileNotFound or
  /// pathNotFound when there is none; accessDenied for an entry the host never opens.
  virtual DosResult<std::uint8_t> attributes(std::string_view fullPath) = 0;
  /// 41h: removes a file.
  virtual DosError remove(std::string_view fullPath) = 0;
  /// 56h: renames a file within its directory to the name of newFullPath; never replaces
  /// an existing file. writeFault when the rename is done but the directory's new entry could
  /// not be brought to the disk, so it may not outlast a crash.
  virtual DosError rename(std::string_view fullPath, std::string_view newFullPath) = 0;
  /// Takes the exclusive lock that every run in the current directory takes in turn, on this
  /// machine or on another that shares the directory: a record lock on the whole of the
  /// regular file `lockName` in it (a DOS name as created files are named, lower case), made
  /// when missing with the mode of the directory's file `modelName` (or as a created file is
  /// made, when there is none), never removed, read or written. Waits at most `wait` while
  /// another holds it. none when it is taken (or held already); lockViolation when another
  /// still holds it at the end of the wait; invalidFunction when the file system cannot lock
  /// at all; accessDenied when the lock file cannot be opened or is no regular file of its
  /// own (a link, FIFO, socket or device planted there, refused without waiting on it); any
  /// other error when the lock could not be taken. Freed when the process ends. A host may
  /// take a guard of this machine first, within the same wait (POSIX: flock on the directory
  /// itself, for file systems that pass every record lock of a machine on as one owner's):
  /// another holding it through the wait is lockViolation, and where the file system refuses
  /// it for any other reason the record lock alone stands. Given back in the reverse order.
  virtual DosError lockDirectory(std::string_view lockName, std::string_view modelName,
                                 std::chrono::milliseconds wait) = 0;
  /// Gives the lock back; harmless when it is not held.
  virtual void unlockDirectory() = 0;
};

using TextSize = text::TextSize;
using CursorPosition = text::CursorPosition;

enum class StandardHandle { input = 0, output = 1 };

/// The display the virtual text screen is mirrored to, and standard output.
/// Rows and columns are 1-based. Display calls are gathered until flushDisplay.
class Terminal {
 public:
  virtual ~Terminal() = default;
  /// 44h/00h on handle 0 or 1: true when the handle is the console device.
  virtual bool isConsole(StandardHandle handle) = 0;
  /// The text mode the display shows, the one text::textModeForWindow gives for its size in
  /// cells (80 x 25 when the size cannot be told); nothing when there is no display.
  virtual std::optional<TextSize> displaySize() = 0;
  /// Draws bytes (code page 437) into consecutive cells from (row, column).
  virtual void drawCells(int row, int column, std::string_view bytes) = 0;
  /// Blanks rows top to bottom over the whole width.
  virtual void eraseRows(int top, int bottom) = 0;
  /// Scrolls rows top to bottom up by one line, blanking the bottom one.
  virtual void scrollUp(int top, int bottom) = 0;
  /// Places the cursor and shows or hides it.
  virtual void placeCursor(CursorPosition position, bool visible) = 0;
  /// Sends what was gathered to the display in one write.
  virtual void flushDisplay() = 0;
  /// Handle 1 write; its result does not matter to anyone.
  virtual void writeStandardOutput(std::string_view bytes) = 0;
};

/// The keyboard and the terminal's mode.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  /// Puts the terminal on standard input into the program's mode (no echo).
  virtual void enterProgramMode() = 0;
  /// Gives the terminal its mode from before enterProgramMode.
  virtual void leaveProgramMode() = 0;
  /// Waits about the given time, drops pending input, then reads one key without echo,
  /// signal keys off, and drops the rest of its escape sequence.
  virtual void pauseThenWaitForKey(std::chrono::milliseconds pause) = 0;
  /// Asks the terminal where its cursor is; nothing when it does not answer in time.
  virtual std::optional<CursorPosition> askCursorPosition(std::chrono::milliseconds timeout) = 0;
};

/// The process: its environment, programs it starts, and signals.
class System {
 public:
  virtual ~System() = default;
  /// The environment block, entries "NAME=value" in order. The program never changes it,
  /// so it is read once and the same entries are given every time.
  virtual const std::vector<std::string>& environment() = 0;
  /// 4B00h: starts the program with the arguments, the program's environment and standard
  /// handles and default signal dispositions, and waits for it to end. notEnoughMemory,
  /// or fileNotFound / pathNotFound for every other failure to start.
  virtual DosError runProgram(std::string_view path, const std::vector<std::string>& arguments) = 0;
  /// Break checking off (true): Ctrl-C and Ctrl-Break are ignored; on (false): the user's.
  virtual void setBreakCheckingOff(bool off) = 0;
  /// Holds every signal that would end the process (hang-up, termination, interrupt, quit,
  /// alarms, user signals and the like) until released, so none can cut a swap in half; a
  /// signal that came meanwhile takes effect on release. Releasing what is not held does
  /// nothing.
  virtual void holdEndSignals(bool hold) = 0;
  /// Hands the line that says how the run ended (no line end) to the launcher that started
  /// the program, when it asked for one; does nothing otherwise. Nothing is shown or
  /// written anywhere else, and a failure is not reported.
  virtual void reportOutcome(std::string_view line) = 0;
};

/// Everything the run time may ask of the operating system.
struct Host {
  FileStore& files;
  Directory& directory;
  Terminal& terminal;
  Keyboard& keyboard;
  System& system;
};

}  // namespace tolvy::host
