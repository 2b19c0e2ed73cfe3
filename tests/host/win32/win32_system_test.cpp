/*
 * Checks, on strings alone, how Windows text about a process is turned into DOS form and back: the
 * environment block, the command tail, and the command line that starts an interpreter.
 */
#include "host/win32/win32_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvy::host {
namespace {

TEST(DosEnvironment, UpperCasesTheNamesAlone) {
  // A zero ends each variable and an empty string ends the block. The entry that begins with an
  // equals sign has to come through whole.
  const wchar_t block[] =
      L"ComSpec=C:\\Windows\\system32\\cmd.exe\0"
      L"=C:=C:\\sbbs\0"
      L"no87=Emulation\0"
      L"Path=C:\\Windows;c:\\doors\0"
      L"USER=Jos\x00e9\0"
      L"\0";
  EXPECT_EQ(dosEnvironment(block), (std::vector<std::string>{
                                       "COMSPEC=C:\\Windows\\system32\\cmd.exe", "=C:=C:\\sbbs",
                                       "NO87=Emulation", "PATH=C:\\Windows;c:\\doors",
                                       "USER=Jos\x82",  // the OEM pages of Western Windows
                                   }));
}

// The program's name ends at the first blank or tab outside quotes. A closing quote does not end
// it, so in the third row door.sys still belongs to the name and the tail is empty. A carriage
// return ends the tail.
TEST(CommandTailOf, IsTheCommandLineAfterTheProgramsNameAsTyped) {
  struct Case {
    std::wstring commandLine;
    std::string tail;
  } cases[] = {
      {L"tolvy.exe c:\\sbbs\\node1\\door.sys", " c:\\sbbs\\node1\\door.sys"},
      {L"\"C:\\BBS Doors\\tolvy.exe\" door.sys", " door.sys"},
      {L"\"C:\\BBS Doors\\tolvy.exe\"door.sys", ""},
      {L"C:\\\"BBS Doors\"\\tolvy.exe door.sys", " door.sys"},
      {L"C:\\doors\\tolvy.exe", ""},
      {L"tolvy.exe   \"my door.sys\"  ", "   \"my door.sys\"  "},
      {L"tolvy.exe\tdoor.sys", "\tdoor.sys"},
      {L"tolvy.exe door.sys\rrest", " door.sys"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.commandLine));
    EXPECT_EQ(commandTailOf(c.commandLine), c.tail);
  }
}

// The interpreter's path is quoted when it has a blank in it; the command after /C is not, blanks
// or no.
TEST(ProgramCommandLine, IsTheInterpreterSlashCAndTheCommand) {
  EXPECT_EQ(programCommandLine(L"C:\\Windows\\system32\\cmd.exe", {L"/C", L"del tolvy.dat"}),
            L"C:\\Windows\\system32\\cmd.exe /C del tolvy.dat");
  EXPECT_EQ(programCommandLine(L"C:\\Program Files\\4dos\\4nt.exe", {L"/C", L"ren a b"}),
            L"\"C:\\Program Files\\4dos\\4nt.exe\" /C ren a b");
}

}  // namespace
}  // namespace tolvy::host
