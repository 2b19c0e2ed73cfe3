// The Windows door host's own rules, each held by a table: the command line's arguments, the
// environment's names, rooted paths, the words of an error, the console's events and the
// private copy's name.

#include <gtest/gtest.h>

#include "host/win32/door/door_text.h"
#include "host/win32/door/end_events.h"
#include "host/win32/door/private_copy.h"
#include "host/win32/door/tolvy_process.h"

namespace tolvy::host {
namespace {

TEST(DoorArgumentsOf, DropsQuotesAndKeepsEveryBackslash) {
  using Arguments = std::vector<std::string>;
  struct Case {
    std::wstring_view commandLine;
    Arguments arguments;
  } cases[] = {
      {L"tolvy-door.exe", {}},
      {L"\"C:\\Program Files\\tolvy-door.exe\" --dir C:\\TOLVY DOOR.SYS",
       {"--dir", "C:\\TOLVY", "DOOR.SYS"}},
      {L"tolvy-door.exe \"C:\\BBS\\NODE 1\\DOOR.SYS\"", {"C:\\BBS\\NODE 1\\DOOR.SYS"}},
      {L"tolvy-door.exe --dir \"C:\\BBS\\\" x", {"--dir", "C:\\BBS\\", "x"}},
      {L"tolvy-door.exe --log=\"a b.log\"\t\"\"  end", {"--log=a b.log", "", "end"}},
      {L"tolvy-door.exe \xC4ngel", {"\xC3\x84ngel"}},  // UTF-8 bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(doorArgumentsOf(c.commandLine), c.arguments) << utf8FromWide(c.commandLine);
  }
}

TEST(DoorEnvironmentOf, UpperCasesEachNameAndKeepsEachValue) {
  // The second entry's name itself begins with an equals sign, so a split at the first one would
  // find an empty name.
  const wchar_t block[] = L"ComSpec=C:\\Windows\\cmd.exe\0=C:=C:\\BBS\0Path=a;b\0\0";
  EXPECT_EQ(doorEnvironmentOf(block),
            (std::vector<std::string>{"COMSPEC=C:\\Windows\\cmd.exe", "=C:=C:\\BBS", "PATH=a;b"}));
  // The length is given because a wstring built from the bare literal would stop at the first NUL:
  // two entries of three characters, a NUL after each, and one closing NUL make 9.
  EXPECT_EQ(environmentBlock({"A=1", "B=2"}), std::wstring(L"A=1\0B=2\0\0", 9));
  EXPECT_EQ(environmentBlock({}), std::wstring(L"\0\0", 2));
}

TEST(IsRootedPath, TakesDrivesRootsAndSharesAsRooted) {
  // C:TOLVY counts as rooted although Windows resolves it against that drive's current directory.
  for (const std::string_view rooted :
       {"C:\\TOLVY", "c:/tolvy", "C:TOLVY", "\\TOLVY", "\\\\server\\share", "/tolvy"}) {
    EXPECT_TRUE(isRootedPath(rooted)) << rooted;
  }
  // A colon in second place is not enough: the character before it must be a letter, so 1:x stays
  // relative.
  for (const std::string_view relative : {"tolvy", "tolvy\\log", ".\\x", "", "1:x"}) {
    EXPECT_FALSE(isRootedPath(relative)) << relative;
  }
}

TEST(ReasonOf, SaysTheCommonErrorsInPlainWordsAndTheRestByNumber) {
  EXPECT_EQ(reasonOf(ERROR_FILE_NOT_FOUND), "No such file or directory");
  EXPECT_EQ(reasonOf(ERROR_PATH_NOT_FOUND), "No such file or directory");
  EXPECT_EQ(reasonOf(ERROR_ACCESS_DENIED), "Permission denied");
  EXPECT_EQ(reasonOf(ERROR_SHARING_VIOLATION), "Sharing violation");
  EXPECT_EQ(reasonOf(ERROR_DISK_FULL), "No space left on device");
  EXPECT_EQ(reasonOf(1234), "Windows error 1234");
  // The refusal kind is chosen from the error code apart from its wording.
  EXPECT_EQ(systemFailure("x", ERROR_PATH_NOT_FOUND).refusal, Refusal::missing);
  EXPECT_EQ(systemFailure("x", ERROR_ACCESS_DENIED).refusal, Refusal::system);
}

TEST(EndEventOf, EndsTheLauncherOnCloseLogoffAndShutdownAlone) {
  // Zero means that the event ends nothing. CTRL_C_EVENT is itself 0, which causes no clash
  // because it is never an ending event.
  EXPECT_EQ(endEventOf(CTRL_C_EVENT), 0);
  EXPECT_EQ(endEventOf(CTRL_BREAK_EVENT), 0);
  EXPECT_EQ(endEventName(endEventOf(CTRL_CLOSE_EVENT)), "CTRL_CLOSE_EVENT");
  EXPECT_EQ(endEventName(endEventOf(CTRL_LOGOFF_EVENT)), "CTRL_LOGOFF_EVENT");
  EXPECT_EQ(endEventName(endEventOf(CTRL_SHUTDOWN_EVENT)), "CTRL_SHUTDOWN_EVENT");
}

// Windows cannot send a console close to a program under test, so the handler's record is
// held here: the first event stands, and is taken once.
TEST(EndEvents, RecordTheFirstEndingEventAndGiveItOnce) {
  EndEvents events;
  EXPECT_FALSE(events.record(CTRL_C_EVENT));
  // A zero timeout polls the event without blocking.
  EXPECT_EQ(::WaitForSingleObject(events.signalled(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(events.record(CTRL_LOGOFF_EVENT));
  // A later ending event is still reported as handled, though it does not replace the first.
  EXPECT_TRUE(events.record(CTRL_CLOSE_EVENT));
  EXPECT_EQ(::WaitForSingleObject(events.signalled(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  // Reading the pending event leaves it in place; taking it resets the record to 0.
  EXPECT_EQ(events.pending(), CTRL_LOGOFF_EVENT);
  EXPECT_EQ(events.take(), CTRL_LOGOFF_EVENT);
  EXPECT_EQ(events.take(), 0);
}

TEST(TolvyCommandLine, QuotesAProgramWithABlankAndJoinsTheArgumentsAsTheyStand) {
  EXPECT_EQ(tolvyCommandLine(L"C:\\TOLVY\\tolvy.exe", {"TV000000.000\\DOOR.SYS"}),
            L"C:\\TOLVY\\tolvy.exe TV000000.000\\DOOR.SYS");
  // Unquoted, the blank would end the program's name at C:\Program.
  EXPECT_EQ(tolvyCommandLine(L"C:\\Program Files\\tolvy.exe", {"a", "b"}),
            L"\"C:\\Program Files\\tolvy.exe\" a b");
}

}  // namespace
}  // namespace tolvy::host
