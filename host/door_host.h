#pragma once

// The seam between the launcher (launcher/) and the operating system: what tolvy-door asks of
// the system for one run. Every method answers with a value or a DoorFailure (what was
// refused, on which path, and the system's reason), never throws on its own account and
// holds no policy: what a failure means for the run is the launcher's business.
//
// Implemented by:
// - the POSIX door host, host/posix/door/, and the Windows one, host/win32/door/ (built
//   through host/native_door_host.h);
// - the fake of the tests, tests/support/fake_door_host.h.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tolvy::host {

/// Why a call could not be done.
enum class Refusal {
  system,       // the system said no: `reason` has its words
  missing,      // there is no such file (`reason` has the system's words for that)
  notRegular,   // a board file that is a FIFO, a device, a socket or a directory
  tooLarge,     // a board file larger than the checks allow, refused before it is read
  throughLink,  // a board file reached through a symbolic link where the checks refuse one
  otherOwner,   // a board file owned by another user than its directory
};

/// What kept a call from being done.
struct DoorFailure {
  Refusal refusal = Refusal::system;
  std::string path;    // the path the call was about
  std::string reason;  // the system's words ("No such file or directory") for Refusal::system
};

/// A value, or the failure that kept it from being given.
template <class T>
class [[nodiscard]] DoorResult {
 public:
  DoorResult(T value) : answer_(std::move(value)) {}                // NOLINT: a value converts
  DoorResult(DoorFailure failure) : answer_(std::move(failure)) {}  // NOLINT: so does a failure
  bool ok() const { return answer_.index() == 0; }
  const T& value() const { return std::get<0>(answer_); }
  T& value() { return std::get<0>(answer_); }
  const DoorFailure& failure() const { return std::get<1>(answer_); }

 private:
  std::variant<T, DoorFailure> answer_;
};

/// Nothing when the call was done, else what kept it from being done.
using DoorStatus = std::optional<DoorFailure>;

/// What a handle is connected to, as far as the run's policy asks.
enum class HandleKind {
  closed,
  terminal,
  pipe,    // a pipe, a FIFO or a socket: another program reads or writes it
  device,  // a device that is no terminal, such as the null device
  file,    // a regular file or a directory
};

/// The caller's connection as the board hands it over: a descriptor on POSIX, an inherited
/// socket handle on Windows.
using Connection = std::intptr_t;

/// How tolvy's output reaches a caller on a connection.
enum class ConnectionRoute {
  terminal,  // a terminal of the host's own, on which tolvy draws the caller's screen itself
  pipe,      // a pipe: tolvy's redirected lines alone, which clear no screen
};

/// The rules a board file is read by.
struct BoardFileChecks {
  std::size_t largest =
      std::size_t{64} * 1024;          // more bytes than this: Refusal::tooLarge, nothing read
  bool refuseLinks = false;            // a symbolic link on the path: Refusal::throughLink
  bool requireDirectoryOwner = false;  // owner other than its directory's: Refusal::otherOwner
};

/// The bytes of a board file, and the path they were read from.
struct BoardFile {
  std::string bytes;
  std::string path;
};

/// What the ledger directory's mode says about who else may change it.
struct DirectoryFacts {
  bool writableByOthers = false;  // by its group or by anyone, sticky or not
};

/// An open log, as openLog gives it out.
struct LogFile {
  int id = -1;
};

/// How tolvy is started.
struct TolvyStart {
  std::string program;                   // a path, or a name looked for in PATH
  std::string directory;                 // the ledger directory it runs in
  std::vector<std::string> arguments;    // after the program's name
  std::vector<std::string> environment;  // the whole environment, "NAME=value" entries
  bool inputFromNullDevice = false;      // standard input the null device, not the board's
};

/// How tolvy ended.
struct TolvyEnd {
  int exitStatus = -1;                 // when it exited
  int signal = 0;                      // the signal that ended it, 0 when it exited
  std::optional<std::string> outcome;  // the last whole line it handed over, if any
};

/// How the launcher starts a sysop's program of its own after tolvy: tolvy-ledger, writing
/// the bulletins.
struct ToolStart {
  std::string program;                     // a path, or a name looked for in PATH
  std::vector<std::string> arguments;      // after the program's name
  std::chrono::milliseconds timeLimit{0};  // ended when it runs longer than this
};

/// How it ended.
struct ToolEnd {
  int exitStatus = -1;      // when it exited
  int signal = 0;           // the signal that ended it, 0 when it exited
  bool timedOut = false;    // it ran past its time limit and was ended
  std::string errorOutput;  // what it wrote on standard error, its first few KiB
};

/// The byte rules of the caller's connection, which the launcher hands to the relay and to
/// the wait for a key.
class ConnectionRules {
 public:
  virtual ~ConnectionRules() = default;
  /// Appends to `out` the bytes to send for what tolvy or the launcher wrote.
  virtual void toCaller(std::string_view bytes, std::string& out) = 0;
  /// Appends to `out` the caller's keys in the bytes received, the connection's own bytes
  /// taken out; may keep the state of a sequence that goes on in the next bytes.
  virtual void fromCaller(std::string_view bytes, std::string& out) = 0;
};

/// How a wait for the caller's key ended.
enum class KeyWaitEnd {
  key,
  timedOut,
  inputEnded,  // end of input, a hang-up or an error on the handle
  signalled,   // a signal that ends the launcher came (Ctrl-C is none)
};

/// The board's files: the drop files and the paths they are named by, the database and the
/// directory entries the run reads, the ledger directory tolvy runs in, and the private copy
/// of the drop file tolvy is given.
class BoardFiles {
 public:
  virtual ~BoardFiles() = default;

  /// True when the launcher runs as the superuser, whose reach goes past any board file's.
  virtual bool runsPrivileged() = 0;
  /// The path made absolute against the working directory, as it stands otherwise.
  virtual std::string absolutePath(std::string_view path) = 0;
  /// The name as it is when absolute, else the name inside `base`.
  virtual std::string resolvedPath(std::string_view base, std::string_view name) = 0;
  /// The bytes of a board file (a drop file), read without blocking on a FIFO or a device,
  /// after the checks; at most checks.largest bytes, else Refusal::tooLarge before any
  /// byte is read.
  virtual DoorResult<BoardFile> readBoardFile(std::string_view path,
                                              const BoardFileChecks& checks) = 0;
  /// Nothing when the path names a regular file (found without opening it), else why not:
  /// Refusal::missing, Refusal::notRegular, or the system's reason.
  virtual DoorStatus checkRegularFile(std::string_view path) = 0;
  /// The names of the entries of a directory, in no particular order.
  virtual DoorResult<std::vector<std::string>> directoryEntries(std::string_view directory) = 0;
  /// What the mode of the directory tolvy will run in says; a failure when it is missing or
  /// no directory.
  virtual DoorResult<DirectoryFacts> ledgerDirectory(std::string_view path) = 0;
  /// Writes the bytes to a new file in a new directory that only this process can change, and
  /// gives its path as tolvy, run in `ledgerDirectory`, is to be given it: made of DOS names
  /// alone from the root, or from the ledger directory when relative; removePrivateCopy takes
  /// both away again.
  virtual DoorResult<std::string> makePrivateCopy(std::string_view ledgerDirectory,
                                                  std::string_view bytes) = 0;
  /// Removes the private copy and its directory; harmless when there is none.
  virtual void removePrivateCopy() = 0;
};

/// The caller's connection: a connection the board hands over, or the launcher's standard
/// handles when there is none; what it is, and the bytes sent and keys waited for on it.
class CallerConnection {
 public:
  virtual ~CallerConnection() = default;

  /// What standard input (0) or standard output (1) is connected to.
  virtual HandleKind standardHandle(int which) = 0;
  /// What the caller's connection is; HandleKind::closed for a handle that is not open.
  virtual HandleKind connectionKind(Connection connection) = 0;
  /// The connection as a sysop would name it in a message: "descriptor 5", "handle 5".
  virtual std::string connectionName(Connection connection) = 0;
  /// The route TolvyProcess::runTolvyOnConnection gives tolvy's output.
  virtual ConnectionRoute connectionRoute() = 0;
  /// Sends the bytes to the caller as they are: to the connection, or to standard output
  /// when there is none; gives up after a few seconds of a caller who reads nothing.
  virtual DoorStatus sendToCaller(std::optional<Connection> connection, std::string_view bytes) = 0;
  /// Drops what the caller typed before now: a terminal's pending input, or the bytes a pipe
  /// or socket already holds. The launcher calls it before it sends the hold's prompt.
  virtual void dropTypedKeys(std::optional<Connection> connection) = 0;
  /// Waits at most `pause` for one key from the connection, or from standard input when
  /// there is none: a terminal is read raw, one key, its mode given back afterwards. Every
  /// key from the wait's start counts (dropTypedKeys drops those typed before). Bytes count
  /// as a key when rules.fromCaller finds one in them.
  virtual KeyWaitEnd waitForKey(std::optional<Connection> connection,
                                std::chrono::milliseconds pause, ConnectionRules& rules) = 0;
};

/// tolvy's process, and the sysop's tool the launcher runs after it: which programs, in what
/// environment, and how each ended.
class TolvyProcess {
 public:
  virtual ~TolvyProcess() = default;

  /// The launcher's environment, "NAME=value" entries in order.
  virtual std::vector<std::string> environment() = 0;
  /// The tolvy installed beside the launcher, else "tolvy" for a search of PATH.
  virtual std::string tolvyProgram() = 0;
  /// The tolvy-ledger installed beside the launcher, else "tolvy-ledger" for a search of PATH.
  virtual std::string ledgerProgram() = 0;
  /// Runs tolvy with the launcher's standard handles (input from the null device when asked)
  /// and waits for it, passing each ending signal on to it. A terminal that is the launcher's
  /// standard input echoes no key meanwhile when tolvy's input is the null device, so that
  /// keys typed during the run do not write over its screen; its mode is given back after.
  virtual DoorResult<TolvyEnd> runTolvy(const TolvyStart& start) = 0;
  /// Runs tolvy on the host's connection route and relays its bytes to the connection through
  /// rules.toCaller until tolvy has ended and its last byte is sent; ending signals are passed
  /// on. On a terminal of the host's own (80 columns by 25 rows) the caller's keys go back to
  /// tolvy through rules.fromCaller, and a connection that ends meanwhile is a hang-up, passed
  /// on to tolvy as one; on a pipe tolvy's standard input is the null device, since it reads
  /// no key there, and a caller who hangs up is sent nothing more.
  virtual DoorResult<TolvyEnd> runTolvyOnConnection(const TolvyStart& start, Connection connection,
                                                    ConnectionRules& rules) = 0;
  /// Runs the program in the launcher's working directory and waits for it, at most
  /// start.timeLimit, then ends it: its standard input and output the null device, its
  /// standard error taken for ToolEnd::errorOutput, no other handle of the launcher's
  /// inherited, every signal at its default. Ending signals that come meanwhile are passed on
  /// to it, as to tolvy, and kept for EndingSignals::takeEndSignal.
  virtual DoorResult<ToolEnd> runTool(const ToolStart& start) = 0;
};

/// The run's log and the launcher's standard error and output: what a sysop reads.
class RunLog {
 public:
  virtual ~RunLog() = default;

  /// The time now as local time in ISO 8601 with its offset: 2026-01-05T14:03:22+01:00.
  virtual std::string localTime() = 0;
  /// Opens a log for appending, created when missing, without blocking and never through a
  /// symbolic link; a FIFO, a device or a link is Refusal::notRegular or throughLink.
  virtual DoorResult<LogFile> openLog(std::string_view path) = 0;
  /// Appends the line in one write, so lines of runs that end at once never mix.
  virtual DoorStatus appendLog(LogFile log, std::string_view line) = 0;
  /// Writes the text on standard error; nothing when it cannot.
  virtual void writeStandardError(std::string_view text) = 0;
  /// Writes the text on standard output; nothing when it cannot.
  virtual void writeStandardOutput(std::string_view text) = 0;
};

/// The signals that end the launcher (SIGHUP, SIGTERM, a console's close), held between the
/// run's steps.
class EndingSignals {
 public:
  virtual ~EndingSignals() = default;

  /// An ending signal that came while no tolvy ran, taken; 0 when none came. Ctrl-C
  /// (SIGINT) ends no step of the run, so it is never given.
  virtual int takeEndSignal() = 0;
  /// The signal's name as the log shows it: "SIGHUP", "SIGTERM".
  virtual std::string signalName(int signal) = 0;
  /// Ends the launcher by the signal, as if it had not been held.
  [[noreturn]] virtual void endBy(int signal) = 0;
};

/// What the launcher asks of the operating system for one run, made of its roles; a piece of
/// the launcher takes the role it uses. The signals that end a process are held from the
/// host's start to its end, so that none can come between two steps of the run; the host
/// passes them on to tolvy while it runs, and otherwise keeps them for takeEndSignal and
/// waitForKey.
///
/// One object plays every role, since a platform's roles share its state: the held signals
/// are passed on by runTolvy and runTool and end waitForKey, and on Windows a connection's one
/// link serves sendToCaller, waitForKey and the relay alike.
class DoorHost : public BoardFiles,
                 public CallerConnection,
                 public TolvyProcess,
                 public RunLog,
                 public EndingSignals {};

}  // namespace tolvy::host
