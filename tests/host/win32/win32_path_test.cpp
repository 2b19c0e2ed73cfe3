/*
 * Checks the two steps from a DOS path to an entry on disk. workingDirectoryOf splits what Windows
 * answers into a drive, a DOS form and a host path; resolveWin32Path takes a DOS full path
 * together with that result and finds the entry, or the name a new one would get. The first step
 * is tested on strings, the second in a real temporary directory.
 */
#include "host/win32/win32_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/temp_working_directory.h"

namespace tolvy::host {
namespace {

namespace fs = std::filesystem;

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

// Needs a drive and a form that is not empty; for a root directory two backslashes would come out
// side by side.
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
  // Reached by its short name, the entry is still reported by its long one.
  EXPECT_EQ(resolved.value.name, L"a long ledger name.dat");
}

TEST(ResolveWin32Path, ReachesABoardDirectoryThatNoDosNameCouldName) {
  testing::TempWorkingDirectory temp;
  const fs::path board = temp.path() / L"\x0434\x043e\x0441\x043a\x0430";  // not in the OEM page
  fs::create_directory(board);
  fs::current_path(board);
  testing::writeHostFile(board / "Door.SYS", "x");
  const WorkingDirectory working = workingDirectoryOf(fs::current_path().wstring());

  // The DOS form cannot spell the Cyrillic directory, so the true location has to come from the
  // host path in working.
  const DosResult<Win32Path> found = resolveWin32Path(dosFullPath(working, "DOOR.SYS"), working);
  ASSERT_TRUE(found.ok());
  EXPECT_TRUE(found.value.exists);
  EXPECT_TRUE(found.value.inWorkingDirectory);
  EXPECT_EQ(found.value.name, L"Door.SYS");
  const DosResult<Win32Path> created = resolveWin32Path(dosFullPath(working, "TOLVY.TMP"), working);
  ASSERT_TRUE(created.ok());
  EXPECT_FALSE(created.value.exists);
  // A name that is not on disk still resolves, to the lower-case name a new file would get.
  EXPECT_EQ(created.value.path(), working.hostPath + L"\\tolvy.tmp");
  fs::current_path(temp.path());
}

}  // namespace
}  // namespace tolvy::host
