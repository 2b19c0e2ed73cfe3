#include "host/win32/win32_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/win32/win32_text.h"
#include "tests/host/temp_working_directory.h"

namespace tolvy::host {
namespace {

namespace fs = std::filesystem;

// "name" or "name|SHORT~1.NAM"; a trailing slash makes a directory.
std::vector<ListedEntry> listing(const std::vector<std::string>& entries) {
  std::vector<ListedEntry> listed;
  for (std::string entry : entries) {
    ListedEntry item;
    item.directory = entry.ends_with('/');
    if (item.directory) entry.pop_back();
    const std::size_t bar = entry.find('|');
    item.oemName = entry.substr(0, bar);
    if (bar != std::string::npos) item.shortName = entry.substr(bar + 1);
    item.name = wideFromOem(item.oemName);
    listed.push_back(item);
  }
  return listed;
}

TEST(MatchEntry, FindsAComponentByNameUpperCasedOrShortFormAndNeverGuesses) {
  struct Case {
    std::string title;
    std::vector<std::string> entries;
    std::string component;
    std::string found;  // empty: no entry
  } cases[] = {
      {"upper-cased", {"Door.SYS"}, "DOOR.SYS", "Door.SYS"},
      {"exact first", {"door.sys", "DOOR.SYS"}, "DOOR.SYS", "DOOR.SYS"},
      {"byte order among equals", {"door.SYS", "Door.sys"}, "DOOR.SYS", "Door.sys"},
      {"short form by the rules", {"longname.text"}, "LONGNAME.TEX", "longname.text"},
      {"the volume's short name", {"my door.sys|MYDOOR~1.SYS"}, "MYDOOR~1.SYS", "my door.sys"},
      {"upper-cased before short form",
       {"longname.text", "longname.tex"},
       "LONGNAME.TEX",
       "longname.tex"},
      {"a short form that two share", {"dropfiles-node1/", "dropfiles-node2/"}, "DROPFILE.S-N", ""},
      {"a rule's form and another's short name",
       {"longname.text", "other.txt|LONGNAME.TEX"},
       "LONGNAME.TEX",
       ""},
      {"one entry by both of its short forms",
       {"longname.text|LONGNAME.TEX"},
       "LONGNAME.TEX",
       "longname.text"},
      {"a name the rules refuse", {"a+b.txt"}, "A+B.TXT", "a+b.txt"},
      {"nothing", {"door.sys"}, "TOLVY.DAT", ""},
      {"code page 437 bytes as they are", {"m\x81ller.dat"}, "M\x81LLER.DAT", "m\x81ller.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::vector<ListedEntry> entries = listing(c.entries);
    const ListedEntry* found = matchEntry(entries, c.component);
    EXPECT_EQ(found == nullptr ? "" : found->oemName, c.found);
  }
}

TEST(WorkingDirectoryOf, GivesTheDriveAndTheDosFormOfWhatWindowsAnswers) {
  struct Case {
    std::wstring current;
    char drive;
    std::string dosForm;
    std::wstring hostPath;
  } cases[] = {
      {L"C:\\BBS\\Doors\\tolvy", 'C', "BBS\\DOORS\\TOLVY", L"\\\\?\\C:\\BBS\\Doors\\tolvy"},
      {L"d:\\sbbs", 'D', "SBBS", L"\\\\?\\d:\\sbbs"},
      {L"C:\\", 'C', "", L"\\\\?\\C:\\"},
      {L"\\\\?\\E:\\mystic\\node1", 'E', "MYSTIC\\NODE1", L"\\\\?\\E:\\mystic\\node1"},
      {L"\\\\server\\bbs\\doors", 0, "", L"\\\\?\\UNC\\server\\bbs\\doors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.current));
    const WorkingDirectory working = workingDirectoryOf(c.current);
    EXPECT_EQ(working.drive, c.drive);
    EXPECT_EQ(working.dosForm, c.dosForm);
    EXPECT_EQ(working.hostPath, c.hostPath);
  }
}

std::string dosFullPath(const WorkingDirectory& working, std::string_view rest) {
  return std::string{working.drive, ':', '\\'} + working.dosForm + "\\" + std::string(rest);
}

TEST(ResolveWin32Path, FindsAnEntryByTheShortNameTheVolumeGaveIt) {
  testing::TempWorkingDirectory temp;
  testing::writeHostFile(temp.path() / "a long ledger name.dat", "x");
  const WorkingDirectory working = workingDirectoryOf(fs::current_path().wstring());
  const DosResult<std::vector<ListedEntry>> listed = listDirectory(working.hostPath);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed.value.size(), 1u);
  // Whatever short name the volume made, if it makes any, reaches the file.
  const std::string shortName = listed.value[0].shortName;
  if (shortName.empty()) GTEST_SKIP() << "this volume makes no short names";
  const DosResult<Win32Path> resolved = resolveWin32Path(dosFullPath(working, shortName), working);
  ASSERT_TRUE(resolved.ok());
  EXPECT_TRUE(resolved.value.exists);
  EXPECT_EQ(resolved.value.name, L"a long ledger name.dat");
}

TEST(ResolveWin32Path, ReachesABoardDirectoryThatNoDosNameCouldName) {
  testing::TempWorkingDirectory temp;
  const fs::path board = temp.path() / L"\x0434\x043e\x0441\x043a\x0430";  // not in the OEM page
  fs::create_directory(board);
  fs::current_path(board);
  testing::writeHostFile(board / "Door.SYS", "x");
  const WorkingDirectory working = workingDirectoryOf(fs::current_path().wstring());

  const DosResult<Win32Path> found = resolveWin32Path(dosFullPath(working, "DOOR.SYS"), working);
  ASSERT_TRUE(found.ok());
  EXPECT_TRUE(found.value.exists);
  EXPECT_TRUE(found.value.inWorkingDirectory);
  EXPECT_EQ(found.value.name, L"Door.SYS");
  const DosResult<Win32Path> created = resolveWin32Path(dosFullPath(working, "TOLVY.TMP"), working);
  ASSERT_TRUE(created.ok());
  EXPECT_FALSE(created.value.exists);
  EXPECT_EQ(created.value.path(), working.hostPath + L"\\tolvy.tmp");
  fs::current_path(temp.path());
}

}  // namespace
}  // namespace tolvy::host
