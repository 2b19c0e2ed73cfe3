/*
 * Drives a program inside a detached tmux session through short tmux commands and files in a
 * private directory. The constructor writes two shell scripts and starts the session; the scripts
 * then leave the process id and the exit status as files, which the waiting methods poll for.
 * Screen contents, cursor and key presses go through the one method that runs tmux, while captured
 * output and recorded bytes are read straight from the directory. That directory must outlive the
 * server, so the destructor ends the server first.
 */
#include "tests/support/tmux_screen.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "tests/support/wait_until.h"

namespace tolvy::testing {
namespace {

constexpr const char* kTarget = "tolvy";

// A line feed ends a line rather than separating two: "a\n\nb\n" gives "a", "" and "b", and empty
// text gives no lines.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string withoutTrailingBlanks(std::string text) {
  // For a text of blanks alone the search finds nothing, and npos plus one wraps to 0, so the
  // whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void appendWord(std::string& line, std::string_view word) {
  line += ' ';
  line += shellQuoted(word);
}

}  // namespace

// The private directory is declared ahead of the socket path and so exists when that path is
// formed. Both scripts and the text shown before must be on disk before the session starts,
// because the window runs run.sh at once.
TmuxScreen::TmuxScreen(const std::string& program, const std::string& directory,
                       TerminalRunOptions options)
    : socket_(private_.pathOf("tmux")), options_(std::move(options)) {
  std::vector<std::string> environment = options_.environment;
  const bool namesTerm =
      std::any_of(environment.begin(), environment.end(),
                  [](const std::string& entry) { return entry.starts_with("TERM="); });
  // The program is started with an emptied environment, so without this entry it would have no
  // TERM at all.
  if (!namesTerm) environment.emplace_back("TERM=screen");

  // The inner shell writes its process id and becomes the program, so the id is the
  // program's; the outer one waits, records the status and keeps the terminal open.
  std::string start = "echo $$ >";
  // The id is written under another name and then renamed, so whoever sees the file "pid" finds it
  // complete.
  appendWord(start, private_.pathOf("pid.new"));
  start += " && mv";
  appendWord(start, private_.pathOf("pid.new"));
  appendWord(start, private_.pathOf("pid"));
  start += " || exit 126\ncd";
  appendWord(start, directory);
  // Both exec and env replace the process instead of starting a child, which keeps the id recorded
  // above valid for the program.
  start += " || exit 126\nexec env -i";
  for (const std::string& entry : environment) appendWord(start, entry);
  appendWord(start, program);
  for (const std::string& argument : options_.arguments) appendWord(start, argument);
  if (options_.standardInput) {
    private_.writeFile("stdin", *options_.standardInput);
    start += " <";
    appendWord(start, private_.pathOf("stdin"));
  }
  if (options_.outputToFile) {
    start += " >";
    appendWord(start, private_.pathOf("stdout"));
  }
  start += '\n';
  private_.writeFile("start.sh", start);

  private_.writeFile("before", options_.shownBefore);
  // A caught signal is reset to its default in the program, an ignored one would not be.
  // With the bytes recorded, nothing is shown before the recording has begun.
  const std::string waitForRecording =
      options_.recordBytes ? "while [ ! -e " + shellQuoted(private_.pathOf("recording")) +
                                 " ]; do sleep 0.01; done\n"
                           : "";
  // The status is renamed into place like the process id. The shell reports a program ended by a
  // signal as 128 plus its number, for example 143 for SIGTERM (15). The closing sleep keeps the
  // window open, since tmux would close it with its command and the screen could no longer be
  // read.
  const std::string run = waitForRecording +
                          "trap : INT QUIT\n"
                          "cat " +
                          shellQuoted(private_.pathOf("before")) +
                          "\n"
                          "sh " +
                          shellQuoted(private_.pathOf("start.sh")) +
                          "\n"
                          "echo $? > " +
                          shellQuoted(private_.pathOf("status.new")) +
                          "\n"
                          "mv " +
                          shellQuoted(private_.pathOf("status.new")) + " " +
                          shellQuoted(private_.pathOf("status")) +
                          "\n"
                          "exec sleep 100000\n";
  private_.writeFile("run.sh", run);

  // All of this is one tmux call, because a server left without a session would exit between
  // calls. The options come before the session: with the status line off, the program gets all the
  // rows asked for.
  tmux({"start-server",
        ";",
        "set-option",
        "-g",
        "status",
        "off",
        ";",
        "set-option",
        "-g",
        "default-shell",
        "/bin/sh",
        ";",
        "new-session",
        "-d",
        "-s",
        kTarget,
        "-x",
        std::to_string(options_.columns),
        "-y",
        std::to_string(options_.rows),
        "sh " + shellQuoted(private_.pathOf("run.sh"))});
  if (options_.recordBytes) {
    tmux({"pipe-pane", "-t", kTarget, "-o", "cat > " + shellQuoted(private_.pathOf("bytes"))});
    // Written only after the pipe has been set up; this file releases the loop at the top of
    // run.sh.
    private_.writeFile("recording", "");
  }
}

TmuxScreen::~TmuxScreen() {
  try {
    // A failed tmux command throws, and nothing may leave a destructor. The members go after this
    // body, so the socket is still there for the command.
    tmux({"kill-server"});
  } catch (...) {
    // the server is gone already
  }
}

// Runs one tmux command to its end and returns its output; a non-zero exit code throws. The list
// must not be empty, as its first entry names the command in the message. The empty configuration
// keeps a user's own settings out, and dropping the two variables lets the tests run from inside
// another tmux session.
std::string TmuxScreen::tmux(const std::vector<std::string>& arguments) {
  // A server of its own, on a socket that goes with the private directory.
  std::vector<std::string> all{"-S", socket_, "-f", "/dev/null"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  RunOptions run;
  run.arguments = all;
  run.environment = currentEnvironmentWithout({"TMUX", "TMUX_PANE"});
  const RunResult result = runBinary("tmux", "/", run);
  if (result.exitCode != 0) {
    throw std::runtime_error("tmux " + arguments.front() + " failed: " + result.standardError);
  }
  return result.standardOutput;
}

bool TmuxScreen::waitForFile(std::string_view name, std::chrono::milliseconds timeout) const {
  return waitUntil([&] { return private_.exists(name); }, timeout);
}

std::optional<int> TmuxScreen::waitForExit(std::chrono::milliseconds timeout) {
  if (!waitForFile("status", timeout)) return std::nullopt;
  // The terminal may still be reading the program's last output: wait until two looks a poll
  // apart see the same screen, or two seconds have passed.
  std::optional<std::pair<std::vector<std::string>, TerminalCursor>> last;
  waitUntil(
      [&] {
        std::pair<std::vector<std::string>, TerminalCursor> now{rows(), cursor()};
        // On the first look there is no earlier screen, and an empty optional equals no value, so
        // at least two looks are taken.
        const bool settled = last == now;
        last = std::move(now);
        return settled;
      },
      std::chrono::seconds(2));
  return std::stoi(private_.readFile("status").value_or("-1"));
}

// Rows are searched one at a time with their trailing blanks gone, so a text that wraps onto the
// next row is not found.
bool TmuxScreen::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return waitUntil(
      [&] {
        const std::vector<std::string> shown = rows();
        return std::any_of(shown.begin(), shown.end(), [&](const std::string& row) {
          return row.find(text) != std::string::npos;
        });
      },
      timeout);
}

bool TmuxScreen::waitForSignalKeysOff(std::chrono::milliseconds timeout) {
  std::string tty = tmux({"display-message", "-p", "-t", kTarget, "#{pane_tty}"});
  tty.erase(tty.find_last_not_of('\n') + 1);
  // O_NOCTTY keeps this terminal from becoming the test's own controlling terminal. The modes
  // belong to the terminal, not to the descriptor, so changes the program makes are visible here.
  const int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw std::runtime_error("cannot open the terminal " + tty);
  const bool off = waitUntil(
      [fd] {
        termios mode{};
        return ::tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ISIG) == 0;
      },
      timeout);
  ::close(fd);
  return off;
}

std::vector<std::string> TmuxScreen::rows() {
  std::vector<std::string> lines = splitLines(tmux({"capture-pane", "-p", "-t", kTarget}));
  // Brings the list to the screen's height, adding empty rows where the capture gave fewer, so a
  // test can index any row.
  lines.resize(static_cast<std::size_t>(options_.rows));
  for (std::string& line : lines) line = withoutTrailingBlanks(std::move(line));
  return lines;
}

TerminalCursor TmuxScreen::cursor() {
  const std::string answer =
      tmux({"display-message", "-p", "-t", kTarget, "#{cursor_x} #{cursor_y} #{cursor_flag}"});
  int x = 0;
  int y = 0;
  int flag = 0;
  if (std::sscanf(answer.c_str(), "%d %d %d", &x, &y, &flag) != 3) {
    throw std::runtime_error("no cursor in: " + answer);
  }
  // tmux counts from 0 and gives the column first: "0 17 1" becomes row 18, column 1, visible.
  return TerminalCursor{y + 1, x + 1, flag != 0};
}

void TmuxScreen::pressKey(std::string_view key) {
  // Without -l tmux looks the word up as a key name, so "Enter" is one key; typeText would send
  // its five letters.
  tmux({"send-keys", "-t", kTarget, std::string(key)});
}

void TmuxScreen::typeText(std::string_view text) {
  tmux({"send-keys", "-t", kTarget, "-l", std::string(text)});
}

pid_t TmuxScreen::programPid(std::chrono::milliseconds timeout) {
  // Waits for the renamed file, so a process id is read only after the inner shell has written it.
  if (!waitForFile("pid", timeout)) throw std::runtime_error("the program did not start");
  return static_cast<pid_t>(std::stol(private_.readFile("pid").value_or("0")));
}

std::string TmuxScreen::standardOutput() const {
  return private_.readFile("stdout").value_or("");
}

std::string TmuxScreen::bytesShown() const {
  return private_.readFile("bytes").value_or("");
}

}  // namespace tolvy::testing
