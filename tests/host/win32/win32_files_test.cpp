#include "host/win32/win32_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "runtime/files/file_names.h"
#include "runtime/files/text_files.h"
#include "tests/host/temp_working_directory.h"
#include "tests/support/run_error_assert.h"

namespace tolvy::host {
namespace {

namespace fs = std::filesystem;

constexpr FailurePlace kAt{0x0009, 0x0001};

std::string full(Directory& directory, std::string_view name) {
  return fullPath(directory, name, kAt).path;
}

TEST(Win32Files, AHandleThatWritesSharesOnlyReadingWithASecondOne) {
  testing::TempWorkingDirectory temp;
  testing::writeHostFile(temp.path() / "tolvy.dat", "Ann  1  1  20  20\r\n");
  Win32Files first;
  Win32Files second;
  const std::string ledger = full(first, "tolvy.dat");
  const DosResult<Handle> writing = first.open(ledger, Access::write);
  ASSERT_TRUE(writing.ok());

  const DosResult<Handle> reading = second.open(ledger, Access::read);
  EXPECT_TRUE(reading.ok());
  if (reading.ok()) {
    // Closed before the next checks, so the violations below come from the first object's writing
    // handle and not from this reader.
    EXPECT_EQ(second.close(reading.value).error, DosError::none);
  }
  EXPECT_EQ(second.open(ledger, Access::write).error, DosError::sharingViolation);
  const DosResult<Handle> created = second.create(ledger);
  EXPECT_EQ(created.error, DosError::sharingViolation);
  EXPECT_EQ(created.extended, DosError::sharingViolation);

  // The file rules turn it into the message DOS gives for a file that another holds.
  TextFiles files(second, second);
  EXPECT_RUN_ERROR(openTextFile(files, "TOLVY.DAT", 2, FileMode::output, kAt),
                   ErrorNumber::permissionDenied);
  EXPECT_EQ(first.close(writing.value).error, DosError::none);
  // The same open that failed above works once the writer has closed, so the refusal leaves
  // nothing behind.
  const DosResult<Handle> after = second.open(ledger, Access::write);
  EXPECT_TRUE(after.ok());
  if (after.ok()) {
    EXPECT_EQ(second.close(after.value).error, DosError::none);
  }
}

std::vector<std::string> namesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(Win32Files, CreatesUnderTheDosNameInLowerCase) {
  testing::TempWorkingDirectory temp;
  Win32Files files;
  const DosResult<Handle> created = files.create(full(files, "TOLVY.TMP"));
  ASSERT_TRUE(created.ok());
  ASSERT_EQ(files.write(created.value, std::string_view("ledger")).value, 6u);
  ASSERT_EQ(files.close(created.value).error, DosError::none);
  EXPECT_TRUE(fs::exists(temp.path() / "tolvy.tmp"));
  EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"tolvy.tmp"});
}

TEST(Win32Files, RenamesToTheDosNameInLowerCase) {
  testing::TempWorkingDirectory temp;
  testing::writeHostFile(temp.path() / "tolvy.tmp", "ledger");
  Win32Files files;
  // The target is given in capitals; the listing below shows that it is spelled in lower case on
  // disk and that the old name is gone.
  ASSERT_EQ(files.rename(full(files, "tolvy.tmp"), full(files, "TOLVY.DAT")), DosError::none);
  EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"tolvy.dat"});
  EXPECT_EQ(testing::readHostFile(temp.path() / "tolvy.dat"), "ledger");
}

// tests/CMakeLists.txt plants a link to a directory as tolvy.dat in planted-board/, where
// the host tests run.
TEST(Win32Files, NeverReachesAnythingThroughALinkPlantedInTheWorkingDirectory) {
  // The path is relative to the directory the tests start in, so this check has to come before any
  // change of directory.
  if (!fs::exists("planted-board/tolvy.dat")) GTEST_SKIP() << "no link could be planted";
  const fs::path before = fs::current_path();
  {
    Win32Files outside;
    // One directory down, a link is followed as a board may place one.
    EXPECT_EQ(outside.attributes(full(outside, "PLANTED-BOARD\\TOLVY.DAT")).value,
              kDirectoryAttribute);
  }
  fs::current_path("planted-board");
  // The source of the rename below; it must still be there with its text after the rename is
  // refused.
  testing::writeHostFile("tolvy.tmp", "new ledger");
  // Made after the change of directory, so that it starts out in planted-board, where the link is
  // an entry of the working directory itself.
  Win32Files files;
  EXPECT_EQ(files.attributes(full(files, "TOLVY.DAT")).error, DosError::accessDenied);
  EXPECT_EQ(files.open(full(files, "TOLVY.DAT"), Access::read).error, DosError::accessDenied);
  EXPECT_EQ(files.create(full(files, "TOLVY.DAT")).error, DosError::accessDenied);
  EXPECT_EQ(files.rename(full(files, "TOLVY.TMP"), full(files, "TOLVY.DAT")),
            DosError::accessDenied);
  EXPECT_EQ(testing::readHostFile("tolvy.tmp"), "new ledger");
  // planted-board outlives the test, so the file is removed and the old working directory restored
  // for the tests after it. The checks above are EXPECTs, so a failed one still gets here.
  fs::remove("tolvy.tmp");
  fs::current_path(before);
}

// tests/CMakeLists.txt plants FIFOs as tolvy.dat and tolvy.tmp in fifo-board/, where the host
// tests run: no disk file, and one that would keep an open waiting if it could.
TEST(Win32Files, RefusesAnythingButADiskFileInTheWorkingDirectoryWithoutWaitingOnIt) {
  // A FIFO's status is beyond the C runtime under Wine; a listing shows it.
  const auto planted = [] {
    // With an error code a missing fifo-board gives an empty listing instead of an exception, and
    // the test is skipped.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("fifo-board", error)) {
      if (entry.path().filename() == "tolvy.dat") return true;
    }
    return false;
  };
  if (!planted()) GTEST_SKIP() << "no FIFO could be planted";
  const fs::path before = fs::current_path();
  fs::current_path("fifo-board");
  // An ordinary file as the source of the renames, so that their refusal is due to the target.
  testing::writeHostFile("other.tmp", "other");
  {
    Win32Files files;
    // Each call has to come back by itself: an open that waited for the FIFO's other end would
    // hang the test instead of failing it.
    for (const char* name : {"TOLVY.DAT", "TOLVY.TMP"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(files.attributes(full(files, name)).error, DosError::accessDenied);
      EXPECT_EQ(files.open(full(files, name), Access::read).error, DosError::accessDenied);
      EXPECT_EQ(files.open(full(files, name), Access::write).error, DosError::accessDenied);
      EXPECT_EQ(files.create(full(files, name)).error, DosError::accessDenied);
      EXPECT_EQ(files.rename(full(files, "OTHER.TMP"), full(files, name)), DosError::accessDenied);
    }
  }
  EXPECT_EQ(testing::readHostFile("other.tmp"), "other");
  fs::remove("other.tmp");
  fs::current_path(before);
}

// The lock is on tolvy.lck and belongs to the handle that took it, as it belongs to a run's
// process: a second run waits for the first, and a run whose handles are closed, as a dying
// one's are, leaves it free.
TEST(Win32Files, TheDirectoryLockMakesASecondRunWait) {
  testing::TempWorkingDirectory temp;
  Win32Files holder;
  Win32Files waiter;
  ASSERT_EQ(holder.lockDirectory("tolvy.lck", "tolvy.dat", std::chrono::seconds(30)),
            DosError::none);
  std::atomic<bool> taken{false};
  std::thread second([&] {
    EXPECT_EQ(waiter.lockDirectory("tolvy.lck", "tolvy.dat", std::chrono::seconds(30)),
              DosError::none);
    taken = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(taken);
  holder.unlockDirectory();
  second.join();
  EXPECT_TRUE(taken);
}

TEST(Win32Files, TheDirectoryLockIsFreedWhenItsHolderIsGone) {
  testing::TempWorkingDirectory temp;
  {
    Win32Files holder;
    ASSERT_EQ(holder.lockDirectory("tolvy.lck", "tolvy.dat", std::chrono::seconds(30)),
              DosError::none);
  }
  Win32Files next;
  EXPECT_EQ(next.lockDirectory("tolvy.lck", "tolvy.dat", std::chrono::milliseconds(0)),
            DosError::none);
  EXPECT_TRUE(fs::exists("tolvy.lck"));
}

TEST(Win32Files, GivesUpTheLockThatAnotherHoldsAtTheEndOfTheWait) {
  testing::TempWorkingDirectory temp;
  Win32Files holder;
  Win32Files waiter;
  ASSERT_EQ(holder.lockDirectory("tolvy.lck", "tolvy.dat", std::chrono::seconds(30)),
            DosError::none);
  DosError answer = DosError::none;
  std::thread second([&] {
    answer = waiter.lockDirectory("tolvy.lck", "tolvy.dat", std::chrono::milliseconds(300));
  });
  second.join();
  EXPECT_EQ(answer, DosError::lockViolation);
  holder.unlockDirectory();
}

}  // namespace
}  // namespace tolvy::host
