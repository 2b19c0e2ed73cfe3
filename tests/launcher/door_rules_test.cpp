// The launcher's rules, each held by a table: the telnet bytes, DOOR32.SYS, the drop file's
// lines, the log line and the messages, the options, the hold and tolvy's end.

#include <gtest/gtest.h>

#include "launcher/door32.h"
#include "launcher/door_options.h"
#include "launcher/drop_lines.h"
#include "launcher/enigma_db.h"
#include "launcher/run_log.h"
#include "launcher/socket_rules.h"
#include "launcher/tolvy_end.h"

namespace tolvy::launcher {
namespace {

using host::HandleKind;

TEST(SocketRules, DoublesEachIacGoingOutOnlyForARawTelnetSocket) {
  // The literals are split after \xFF because a hex escape takes in every hex digit that follows,
  // and b is one. The five bytes a FF b FF FF go out as eight, since each of the three FF bytes is
  // doubled, also where two stand together.
  std::string raw;
  SocketRules(IacGoingOut::doubled)
      .toCaller(
          "a\xFF"
          "b\xFF\xFF",
          raw);
  EXPECT_EQ(raw,
            "a\xFF\xFF"
            "b\xFF\xFF\xFF\xFF");
  // The same kind of input passes through unchanged, so an FF that goes out here stays single.
  std::string relayed;
  SocketRules(IacGoingOut::asIs)
      .toCaller(
          "a\xFF"
          "b",
          relayed);
  EXPECT_EQ(relayed,
            "a\xFF"
            "b");
}

TEST(SocketRules, TakesNegotiationOutOfWhatComesIn) {
  // FF FD 01 and FF FB 03 are three-byte commands and vanish whole. A subnegotiation runs from FF
  // FA to FF F0, and a doubled FF within it is data: in FF FA 18 FF FF FF F0 z the first FF pair
  // does not end it, the following FF F0 does, and z is the only key.
  struct Case {
    std::string what;
    std::vector<std::string> pieces;  // as the reads give them
    std::string keys;
  } cases[] = {
      {"plain keys", {"ab"}, "ab"},
      {"DO and WILL", {"\xFF\xFD\x01x\xFF\xFB\x03"}, "x"},
      {"a subnegotiation", {"\xFF\xFA\x1F\x01\x50\x01\x19\xFF\xF0y"}, "y"},
      {"an IAC inside a subnegotiation", {"\xFF\xFA\x18\xFF\xFF\xFF\xF0z"}, "z"},
      {"a doubled IAC is a key", {"\xFF\xFF"}, "\xFF"},
      {"a two-byte command", {"\xFF\xF1q"}, "q"},
      {"a sequence split over reads", {"\xFF", "\xFD", "\x01", "k"}, "k"},
  };
  for (const Case& c : cases) {
    // One object serves all pieces of a case, because a sequence may break off between reads. With
    // a new object for each piece, the 01 of the split FF FD 01 would come out as a key.
    SocketRules rules(IacGoingOut::doubled);
    std::string keys;
    // The keys of successive pieces are gathered in the same string, so fromCaller must append and
    // not overwrite.
    for (const std::string& piece : c.pieces) rules.fromCaller(piece, keys);
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

TEST(ReadDoor32, NamesTheConnectionByCommTypeAndHandle) {
  const auto door32 = [](std::string_view type, std::string_view handle,
                         std::string_view emulation) {
    return std::string(type) + "\r\n" + std::string(handle) +
           "\r\n115200\r\nBoard\r\n7\r\nAnn Lee\r\nann\r\n20\r\n546\r\n" + std::string(emulation) +
           "\r\n1\r\n";
  };
  struct Case {
    std::string what;
    std::string bytes;
    std::optional<host::Connection> socket;
    bool asciiOnly;
    // Empty where the file is good. Otherwise it is the whole message expected, and socket and
    // asciiOnly are not looked at.
    std::string wrong;
  } cases[] = {
      {"telnet", door32("2", "5", "1"), 5, false, ""},
      {"telnet, ASCII", door32("2", "7", "0"), 7, true, ""},
      {"local", door32("0", "0", "1"), std::nullopt, false, ""},
      {"blanks around the figures", door32(" 2 ", "5 ", "1"), 5, false, ""},
      {"serial", door32("1", "3", "1"), std::nullopt, false,
       "comm type 1 (serial) is not supported, only 2 (socket) and 0 (standard handles)"},
      {"no comm type", door32("x", "5", "1"), std::nullopt, false,
       "line 1 is no comm type (0, 1 or 2)"},
      {"a type past 2", door32("3", "5", "1"), std::nullopt, false,
       "line 1 is no comm type (0, 1 or 2)"},
      {"no handle", door32("2", "-1", "1"), std::nullopt, false, "line 2 is no socket handle"},
      {"an empty file", "", std::nullopt, false, "line 1 is no comm type (0, 1 or 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::variant<Door32, std::string> read = readDoor32(c.bytes);
    if (!c.wrong.empty()) {
      EXPECT_EQ(std::get<std::string>(read), c.wrong);
      continue;
    }
    // The text after << is evaluated only when the check fails, and then the variant does hold the
    // string. On success std::get<std::string> is not reached, where it would throw.
    ASSERT_TRUE(std::holds_alternative<Door32>(read)) << std::get<std::string>(read);
    EXPECT_EQ(std::get<Door32>(read).socket, c.socket);
    EXPECT_EQ(std::get<Door32>(read).asciiOnly, c.asciiOnly);
  }
}

TEST(WithDropLine, PutsTheTextOnItsLineAndKeepsEveryOtherByte) {
  struct Case {
    std::string what;
    std::string bytes;
    int number;
    std::string expected;
  } cases[] = {
      {"a line in the middle", "a\r\nb\r\nc\r\n", 2, "a\r\n12\r\nc\r\n"},
      {"the last line without its end", "a\r\nb", 2, "a\r\n12"},
      {"a line past the end", "a\r\n", 3, "a\r\n\r\n12\r\n"},
      {"a last line without its end before it", "a", 3, "a\r\n\r\n12\r\n"},
      {"before the end-of-file mark",
       "a\r\n\x1A"
       "b\r\n",
       2,
       "a\r\n12\r\n\x1A"
       "b\r\n"},
      {"an empty text", "", 2, "\r\n12\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withDropLine(c.bytes, c.number, "12"), c.expected) << c.what;
    // Reading the line back shows that both functions count lines alike, also where lines were
    // added or a 1A stands in the way.
    EXPECT_EQ(dropLine(withDropLine(c.bytes, c.number, "12"), c.number), "12") << c.what;
  }
}

TEST(LogLine, CutsEveryLongValueAndMarksItCut) {
  LogEntry entry;
  entry.time = "2026-01-05T14:03:22+01:00";
  entry.dropFile = "/sbbs/node1/DOOR.SYS";
  entry.caller = {std::string(1000, 'A'), "20", "10"};
  // The limit of 256 counts bytes of the value before escaping: of these 300 quotes 256 are kept,
  // and they take 512 characters in the line. The dots that mark the cut stand outside the closing
  // quote, so they can't be taken for part of the value.
  entry.fields.emplace_back("failure", std::string(300, '"'));
  const std::string line = logLine(entry);
  EXPECT_EQ(
      line, "2026-01-05T14:03:22+01:00 drop=\"/sbbs/node1/DOOR.SYS\" user=\"" +
                std::string(256, 'A') + "\"... calls=\"20\" messages=\"10\" failure=\"" +
                [] {
                  std::string escaped;
                  for (int i = 0; i < 256; ++i) escaped += "\\\"";
                  return escaped;
                }() +
                "\"...\n");
  EXPECT_LT(line.size(), 2000u);
}

TEST(LogLine, EscapesQuotesBackslashesAndControlBytes) {
  LogEntry entry;
  entry.time = "T";
  // CR, ESC and 7F are written as \x and two digits, while 82 passes as it is, being no control
  // byte here. The empty fields still appear, with nothing between their quotes.
  entry.caller = {"a\"b\\c\r\x1B\x7F\x82", "", ""};
  EXPECT_EQ(logLine(entry),
            "T drop=\"\" user=\"a\\\"b\\\\c\\x0D\\x1B\\x7F\x82\" calls=\"\" messages=\"\"\n");
}

TEST(LaunchMessage, IsOneShortLineOfPrintableAscii) {
  EXPECT_EQ(launchMessage("cannot read the drop file", "/sbbs/node1/DOOR.SYS",
                          "No such file or directory"),
            "cannot read the drop file /sbbs/node1/DOOR.SYS: No such file or directory");
  // Each byte outside printable ASCII becomes one question mark: CR, LF and ESC give three, 82
  // gives one, and the [2J between them stays because it is printable.
  EXPECT_EQ(launchMessage("cannot read the drop file", "/x/\r\n\x1B[2J\x82.sys", "Is a directory"),
            "cannot read the drop file /x/???[2J?.sys: Is a directory");
  const std::string long_ =
      launchMessage("cannot read the drop file", "/" + std::string(400, 'd') + "/DOOR.SYS",
                    "No such file or directory");
  EXPECT_EQ(long_.size(), kLongestMessage);
  EXPECT_TRUE(long_.starts_with("cannot read the drop file /ddd")) << long_;
  EXPECT_TRUE(long_.ends_with("dd/DOOR.SYS: No such file or directory")) << long_;
  EXPECT_NE(long_.find("..."), std::string::npos);
}

// Only the path gives way, from its middle: what was refused and why are read whole.
TEST(LaunchMessage, CutsOnlyThePathToFitItsLine) {
  const std::string longPath = "/home/bbs/" + std::string(300, 'n') + "/node1/DOOR32.SYS";
  // These are the words readDoor32 gives for comm type 1, tried here with a path too long for the
  // line.
  const std::string serial =
      "comm type 1 (serial) is not supported, only 2 (socket) and 0 (standard handles)";
  struct Case {
    std::string what;
    std::string path;
    std::string reason;
    // Errors and warnings have different room, as a warning's line starts with more text.
    std::size_t room;
  } cases[] = {
      {"cannot use the DOOR32.SYS file", longPath, serial, kLongestMessage},
      {"cannot read the drop file", longPath, "No such file or directory", kLongestMessage},
      {"the ledger directory", longPath,
       "writable by its group or by others, who can replace the ledger", kLongestWarning},
      {"cannot open the log", longPath, "Permission denied; the run goes on without it",
       kLongestWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = launchMessage(c.what, c.path, c.reason, c.room);
    // Equal, not merely within the limit: the path gives up no more than it must, so a cut message
    // fills its room exactly.
    EXPECT_EQ(message.size(), c.room);
    EXPECT_TRUE(message.starts_with(c.what + " /home/")) << message;
    EXPECT_TRUE(message.ends_with("/DOOR32.SYS: " + c.reason)) << message;
    EXPECT_NE(message.find("..."), std::string::npos) << message;
  }
  // Lines of the launcher's own stay within their bound, their start counted.
  EXPECT_EQ(kLineStart.size() + kLongestMessage, 160u);
  // Both kinds of line come to 160, so kLongestWarning is kLongestMessage less the size of
  // kWarningStart. A longer start must be paid for by a shorter limit.
  EXPECT_EQ(kLineStart.size() + kWarningStart.size() + kLongestWarning, 160u);
  // A message that fits keeps its path whole, with no dots.
  EXPECT_EQ(launchMessage("cannot read the drop file", "/bbs/DOOR.SYS", "Is a directory"),
            "cannot read the drop file /bbs/DOOR.SYS: Is a directory");
}

TEST(UsageText, FitsSeventyNineColumnsAndListsWhatThisBuildDoes) {
  const std::string text = usageText();
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // Stops the test if the last line has no newline. Going on would add 1 to npos, which wraps to
    // 0 and starts the loop over without end.
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
    start = end + 1;
  }
  // The help names the option exactly when this build can read the database, so the check holds
  // for either value of the constant.
  EXPECT_EQ(text.find("--enigma-db") != std::string::npos, kReadsEnigmaDatabase);
  EXPECT_EQ(text.find("/dev/null"), std::string::npos);
  EXPECT_NE(text.find("--no-wait          accepted for older set-ups; changes nothing"),
            std::string::npos);
}

TEST(LaunchMessage, SaysEachRefusalInWords) {
  struct Case {
    host::Refusal refusal;
    std::string words;
  } cases[] = {
      {host::Refusal::notRegular, "not a regular file"},
      {host::Refusal::tooLarge, "larger than 64 KiB, which no drop file is"},
      {host::Refusal::throughLink,
       "reached through a symbolic link, which is refused when run as root"},
      {host::Refusal::otherOwner,
       "owned by another user than its directory, which is refused when run as root"},
      {host::Refusal::system, "Permission denied"},
  };
  for (const Case& c : cases) {
    // The same system text is passed with every refusal but is shown only for Refusal::system; the
    // others have words of their own that replace it.
    EXPECT_EQ(launchMessage("cannot read the drop file",
                            host::DoorFailure{c.refusal, "d.sys", "Permission denied"}),
              "cannot read the drop file d.sys: " + c.words);
  }
}

TEST(ParseDoorCommand, ReadsEveryOption) {
  // Mixes the two spellings, a value as the next argument and one after an equals sign. --telnet
  // is accepted because --socket is there too.
  const std::vector<std::string> arguments{
      "--dir", "led",      "--log=x.log", "--pause",         "5",         "--socket",
      "7",     "--telnet", "--enigma-db", "db/user.sqlite3", "--no-wait", "door.sys"};
  const DoorOptions options = parseDoorCommand(arguments).options;
  EXPECT_EQ(options.directory, "led");
  EXPECT_EQ(options.logFile, "x.log");
  // Still 5 although --no-wait comes later in the arguments, as that option changes nothing.
  EXPECT_EQ(options.pauseSeconds, 5);
  EXPECT_EQ(options.socket, 7);
  EXPECT_TRUE(options.telnet);
  EXPECT_EQ(options.enigmaDatabase, "db/user.sqlite3");
  EXPECT_EQ(options.dropFile, "door.sys");
  // With no --pause given the hold is 30 seconds.
  EXPECT_EQ(parseDoorCommand(std::vector<std::string>{"d"}).options.pauseSeconds, 30);
}

TEST(ParseDoorCommand, RefusesWhatMakesNoSense) {
  struct Case {
    // 3601 is the first value past the upper bound and -1 the first below the lower one. An empty
    // value counts as none given.
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--pause", "x", "d"}, "--pause takes whole seconds from 0 to 3600"},
      {{"--pause", "-1", "d"}, "--pause takes whole seconds from 0 to 3600"},
      {{"--pause", "3601", "d"}, "--pause takes whole seconds from 0 to 3600"},
      {{"--socket", "x", "d"}, "--socket takes the number of a descriptor"},
      {{"--socket", "5", "--door32", "door32.sys", "d"},
       "--socket and --door32 both name the caller's connection: give one"},
      {{"--telnet", "d"}, "--telnet needs --socket or --door32"},
      {{"--enigma-db", "", "d"}, "--enigma-db needs a value"},
  };
  for (const Case& c : cases) {
    // Caught by hand because the wording is checked as well as the type, which EXPECT_THROW alone
    // would not do.
    try {
      parseDoorCommand(c.arguments);
      ADD_FAILURE() << "no usage error for " << c.message;
    } catch (const UsageError& error) {
      // c.message is a std::string, so this compares the characters and not two pointers.
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

TEST(DescribeEnd, GivesTheExitStatusAndTheLogFields) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string what;
    int exitStatus;
    int signal;
    std::string outcome;  // empty: none handed over
    int status;
    // Follows the kind of outcome, not the presence of a failure field: a ledger left in place and
    // a silent run have that field too, yet expect false.
    bool failureReport;
    // A vector of pairs, so the comparison also checks the order: the failure comes before the
    // signal.
    Fields fields;
  } cases[] = {
      {"a report",
       0,
       0,
       "report 4.854369E-03 206 ledger=replaced",
       0,
       false,
       {{"report", "4.854369E-03 206"}}},
      {"a ledger left",
       0,
       0,
       "report .5 2 ledger=unchanged",
       1,
       false,
       {{"report", ".5 2"},
        {"failure",
         "the ledger was not replaced: tolvy.dat is as it was, the update is left in "
         "tolvy.tmp"}}},
      {"a failure report",
       0,
       0,
       "error 11 Division by zero in module TOLVY10",
       1,
       true,
       {{"failure", "Division by zero in module TOLVY10"}}},
      {"a signal at the closing prompt",
       -1,
       1,
       "error 11 Division by zero",
       1,
       true,
       {{"failure", "Division by zero"}, {"signal", "SIGHUP"}}},
      {"nothing said",
       3,
       0,
       "",
       1,
       false,
       {{"failure", "tolvy ended with exit status 3 and said nothing of its run"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::TolvyEnd end;
    end.exitStatus = c.exitStatus;
    end.signal = c.signal;
    // An empty text leaves the outcome unset, which is how a tolvy that said nothing looks to
    // describeEnd.
    if (!c.outcome.empty()) end.outcome = c.outcome;
    // The name is passed in every case but becomes a field only where end.signal is not 0. From
    // the outcome, "error 11 Division by zero" gives the field "Division by zero", without its
    // number, and "report .5 2 ledger=unchanged" gives ".5 2", its last word deciding the status.
    const EndMeaning meaning = describeEnd(end, "SIGHUP");
    EXPECT_EQ(meaning.status, c.status);
    EXPECT_EQ(meaning.failureReport, c.failureReport);
    EXPECT_EQ(meaning.fields, c.fields);
  }
}

}  // namespace
}  // namespace tolvy::launcher
