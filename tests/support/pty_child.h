#pragma once

// A child process on a pseudo-terminal of the test's own (POSIX only): its standard input and
// output are the terminal, which it controls; the test plays the other side, reads what the
// child reports on a pipe, and cues it on another.
//
//   PtyChild child(80, 25, [](const Cue& cue) { ...; cue.wait(); ...; return "result"; });
//   ASSERT_TRUE(child.waitForOutput("entered"));
//   child.cue();
//   EXPECT_EQ(child.report(), "result");

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace tolvy::testing {

/// The child's end of a pipe on which the test says it has looked at the terminal.
class Cue {
 public:
  explicit Cue(int fd) : fd_(fd) {}
  /// Waits for the test's cue, ten seconds at most.
  void wait() const;

 private:
  int fd_;
};

class PtyChild {
 public:
  /// Starts the body in a child on a terminal of that size; what it returns is its report.
  PtyChild(unsigned short columns, unsigned short rows,
           const std::function<std::string(const Cue&)>& body);
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  /// Reads what the child sent to the terminal until it holds the text.
  bool waitForOutput(std::string_view text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5));
  /// Keys typed on the terminal.
  void type(std::string_view keys);
  /// Lets the child go on from its Cue::wait.
  void cue();
  /// Bytes typed that the child has not read yet.
  int pendingInput() const;
  /// The terminal's mode as the child left it.
  termios mode() const;
  pid_t pid() const { return pid_; }
  /// Waits for the child to end; its wait status.
  int wait();
  /// What the body returned, once the child has ended.
  std::string report();

  std::string output;  // everything the child sent to the terminal so far

 private:
  int master_ = -1;
  int observer_ = -1;
  int report_ = -1;
  int cue_ = -1;
  std::string slavePath_;
  pid_t pid_ = -1;
  bool waited_ = false;
};

}  // namespace tolvy::testing
