/*
 * Exercises the POSIX file store in real temporary directories, both through the text-file layer,
 * where failures surface as run-time errors, and directly, where they come back as DOS error
 * codes. Direct calls take full upper-case DOS paths built from the store's current directory; the
 * text-file calls mostly take names as a user would give them. Results are then checked through
 * the host's own file functions, so a wrong name, a followed link or a lost byte shows on disk.
 * Several tests change process-wide state, such as the working directory or the file size limit.
 */
#include "host/posix/posix_files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "host/posix/posix_system.h"
#include "runtime/files/text_files.h"
#include "tests/host/temp_working_directory.h"
#include "tests/support/run_error_assert.h"
#include "text/ascii_case.h"

namespace tolvy {
namespace {

using host::DosError;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr FailurePlace kAt{0x0006, 0x0002};

// Members are built in order: the temporary directory first, then the store, then the text-file
// layer, which is built from the store and so must follow it.
class PosixFilesTest : public ::testing::Test {
 protected:
  bool isOpen(int channel) const {
    // A channel's slot is null while it is closed, so this also tells whether a failed open or
    // write left it occupied.
    return files.channels[static_cast<std::size_t>(channel)] != nullptr;
  }
  fs::path at(const std::string& name) const { return temp.path() / name; }

  testing::TempWorkingDirectory temp;
  host::PosixFiles posix;
  TextFiles files{posix, posix};
};

TEST_F(PosixFilesTest, GivesTheWorkingDirectoryInDosForm) {
  fs::create_directories(at("bbs.node.1/Sub"));
  fs::current_path(at("bbs.node.1/Sub"));
  std::string expected;
  // Drops the leading slash, turns the others into backslashes and raises ASCII letters, so
  // "/tmp/bbs.node.1/Sub" becomes "TMP\BBS.NODE.1\SUB".
  for (const char c : fs::current_path().string().substr(1)) {
    expected += c == '/' ? '\\' : (c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  }
  EXPECT_EQ(posix.currentDirectory('C').value, expected);
  EXPECT_TRUE(expected.ends_with("\\BBS.NODE.1\\SUB"));
  // At the root nothing is left after the drive's backslash, so a new store answers with an empty
  // string, while the old one keeps what it read first.
  fs::current_path("/");
  EXPECT_EQ(host::PosixFiles().currentDirectory('C').value, "");
  // Read once: nothing in a run changes the working directory.
  EXPECT_EQ(posix.currentDirectory('C').value, expected);
}

TEST_F(PosixFilesTest, ReadsADropFileByEveryNameASysopMightGive) {
  fs::create_directories(at("node1"));
  testing::writeHostFile(at("node1/door.sys"), "COM1:\r\n");
  // Backslashes, another case, forward slashes and a full host path must all lead to the same
  // file.
  const std::string names[] = {"node1\\door.sys", "NODE1\\DOOR.SYS", "node1/Door.SYS",
                               at("node1/door.sys").string()};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    openTextFile(files, name, 1, FileMode::input, kAt);
    EXPECT_EQ(readLine(files, 1, kAt), "COM1:");
    closeAllChannels(files, kAt);
  }
}

TEST_F(PosixFilesTest, WorksInADirectoryThatNoDosNameReaches) {
  fs::create_directories(at("bbs.node.1"));
  // The name has two dots, which no 8.3 name can have. Files in it must still open by relative
  // names, without a DOS spelling of the directory.
  fs::current_path(at("bbs.node.1"));
  testing::writeHostFile("door.sys", "line\r\n");
  openTextFile(files, "DOOR.SYS", 1, FileMode::input, kAt);
  EXPECT_EQ(readLine(files, 1, kAt), "line");
  openTextFile(files, "tolvy.tmp", 2, FileMode::output, kAt);
  writeLine(files, 2, "record", kAt);
  closeAllChannels(files, kAt);
  EXPECT_EQ(testing::readHostFile(at("bbs.node.1/tolvy.tmp")), "record\r\n");
}

TEST_F(PosixFilesTest, NamesACreatedFileByItsDosNameInLowerCase) {
  openTextFile(files, "AVeryLongName", 2, FileMode::output, kAt);
  closeAllChannels(files, kAt);
  // The first eight letters make the name, the next three the extension, and the rest is dropped:
  // "AVeryLon", "gNa", "me".
  EXPECT_TRUE(fs::exists(at("averylon.gna")));

  // An existing file keeps its own name.
  testing::writeHostFile(at("Tolvy.Dat"), "old");
  openTextFile(files, "tolvy.dat", 2, FileMode::output, kAt);
  writeLine(files, 2, "new", kAt);
  closeAllChannels(files, kAt);
  EXPECT_EQ(testing::readHostFile(at("Tolvy.Dat")), "new\r\n");
  // A second file differing only in case would leave later lookups with two candidates for one DOS
  // name.
  EXPECT_FALSE(fs::exists(at("tolvy.dat")));
}

TEST_F(PosixFilesTest, ReportsEachNameThatOpensNoFile) {
  fs::create_directories(at("node1"));
  // A missing file in an existing directory and a missing directory give different error numbers,
  // and a directory opened as a file gives a third.
  EXPECT_RUN_ERROR(openTextFile(files, "missing.sys", 1, FileMode::input, kAt),
                   ErrorNumber::fileNotFound);
  EXPECT_RUN_ERROR(openTextFile(files, "nodir\\door.sys", 1, FileMode::input, kAt),
                   ErrorNumber::pathNotFound);
  EXPECT_RUN_ERROR(openTextFile(files, "nodir\\tolvy.tmp", 2, FileMode::output, kAt),
                   ErrorNumber::pathNotFound);
  EXPECT_RUN_ERROR(openTextFile(files, "node1", 1, FileMode::input, kAt),
                   ErrorNumber::pathFileAccessError);
  EXPECT_RUN_ERROR(openTextFile(files, "node1", 2, FileMode::output, kAt),
                   ErrorNumber::pathFileAccessError);
  EXPECT_FALSE(isOpen(1));
  EXPECT_FALSE(isOpen(2));
  EXPECT_FALSE(fs::exists(at("nodir")));  // no directory is ever created
}

// Read-only by its mode for an ordinary user; root needs the immutable flag.
bool makeUnwritable(const fs::path& path) {
  // Root passes over the permission bits, so mode 0444 would not stop it from writing.
  if (::geteuid() != 0) return ::chmod(path.c_str(), 0444) == 0;
  const int fd = ::open(path.c_str(), O_RDONLY);
  int flags = 0;
  // Reads the present flags first and adds only the immutable one, so the others survive. File
  // systems without these flags fail here and the caller skips its test.
  const bool made = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                    (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (fd >= 0) ::close(fd);
  return made;
}

void makeWritable(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  int flags = 0;
  // The immutable flag must go before the mode is set, because an immutable file refuses a mode
  // change too.
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) ::close(fd);
  ::chmod(path.c_str(), 0644);
}

TEST_F(PosixFilesTest, ReportsAFileThatCannotBeOpenedForWriting) {
  testing::writeHostFile(at("tolvy.dat"), "kept\r\n");
  if (!makeUnwritable(at("tolvy.dat"))) GTEST_SKIP() << "no way to make a file unwritable here";
  EXPECT_RUN_ERROR(openTextFile(files, "tolvy.dat", 2, FileMode::output, kAt),
                   ErrorNumber::pathFileAccessError);
  EXPECT_FALSE(isOpen(2));
  openTextFile(files, "tolvy.dat", 1, FileMode::input, kAt);
  EXPECT_EQ(readLine(files, 1, kAt), "kept");
  closeAllChannels(files, kAt);
  // An immutable file cannot be deleted, so it must be writable again before the temporary
  // directory is cleaned up.
  makeWritable(at("tolvy.dat"));
}

// Two lines of 700 bytes into tolvy.tmp while files may grow to 1000 bytes at most.
class FileSizeLimitTest : public PosixFilesTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
    // Only the soft limit is lowered. The hard one stays, so TearDown can raise the soft limit
    // back without privileges.
    rlimit limited = saved_;
    limited.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    openTextFile(files, "tolvy.tmp", 2, FileMode::output, kAt);
    // Takes 702 bytes with its line end, so it fits under the limit and leaves 298 for the second
    // line.
    writeLine(files, 2, std::string(700, 'a'), kAt);
  }
  void TearDown() override { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  void writeTheSecondLine() { writeLine(files, 2, std::string(700, 'b'), kAt); }

 private:
  // Built before SetUp lowers the limit. With the signal at its default action, the write past the
  // limit would end the test process instead of returning an error.
  const host::PosixSystem system_;  // ignores SIGXFSZ, as the program does
  rlimit saved_{};
};

TEST_F(FileSizeLimitTest, IsReportedAsDiskFull) {
  EXPECT_RUN_ERROR(writeTheSecondLine(), ErrorNumber::diskFull);
  // The failed write also closes the channel; the program is not left with one that is half
  // usable.
  EXPECT_FALSE(isOpen(2));
}

TEST_F(FileSizeLimitTest, KeepsWhatWasWritten) {
  EXPECT_THROW(writeTheSecondLine(), RunTimeError);
  // The file ends exactly at the limit: 700 + 2 bytes of the first line and 298 of the second make
  // 1000. What fitted is not rolled back.
  EXPECT_EQ(testing::readHostFile(at("tolvy.tmp")),
            std::string(700, 'a') + "\r\n" + std::string(298, 'b'));
}

TEST_F(PosixFilesTest, TreatsACharacterDeviceAsADeviceChannel) {
  openTextFile(files, "\\dev\\null", 1, FileMode::input, kAt);
  // The null device is at its end from the first read.
  EXPECT_TRUE(atEndOfFile(files, 1, kAt));
  closeAllChannels(files, kAt);
  openTextFile(files, "\\DEV\\NULL", 2, FileMode::output, kAt);
  writeLine(files, 2, std::string(2000, 'x'), kAt);
  closeAllChannels(files, kAt);  // no cut, no sync for a device
  EXPECT_FALSE(isOpen(2));
}

TEST_F(PosixFilesTest, RenamesToTheLowerCaseDosName) {
  testing::writeHostFile(at("Tolvy.Tmp"), "new");
  testing::writeHostFile(at("TOLVY.DAT"), "old");
  const std::string dir = "C:\\" + posix.currentDirectory('C').value + "\\";
  // The old file goes first, since a rename onto an existing name is refused. Both steps must find
  // the mixed-case and upper-case host files from their DOS names.
  EXPECT_EQ(posix.remove(dir + "TOLVY.DAT"), DosError::none);
  EXPECT_EQ(posix.rename(dir + "TOLVY.TMP", dir + "TOLVY.DAT"), DosError::none);
  EXPECT_EQ(testing::readHostFile(at("tolvy.dat")), "new");
  EXPECT_FALSE(fs::exists(at("Tolvy.Tmp")));
}

TEST_F(PosixFilesTest, NeverRenamesOverAFile) {
  testing::writeHostFile(at("Tolvy.Tmp"), "new");
  testing::writeHostFile(at("TOLVY.DAT"), "old");
  const std::string dir = "C:\\" + posix.currentDirectory('C').value + "\\";
  EXPECT_EQ(posix.rename(dir + "TOLVY.TMP", dir + "TOLVY.DAT"), DosError::fileExists);
  EXPECT_EQ(testing::readHostFile(at("TOLVY.DAT")), "old");
  EXPECT_EQ(testing::readHostFile(at("Tolvy.Tmp")), "new");
  // Renaming a file to its own name is refused in the same way, because the target exists.
  EXPECT_EQ(posix.rename(dir + "TOLVY.DAT", dir + "TOLVY.DAT"), DosError::fileExists);
}

TEST_F(PosixFilesTest, NeverReachesTheWorkingDirectorysOwnEntriesThroughALink) {
  fs::create_directories(at("elsewhere"));
  testing::writeHostFile(at("elsewhere/secret"), "secret");
  testing::writeHostFile(at("other.tmp"), "other");
  const std::string dir = "C:\\" + posix.currentDirectory('C').value + "\\";
  // The link leads in turn to a file, to nothing, to a directory and to a device, so the refusal
  // cannot depend on what lies behind it.
  const fs::path targets[] = {at("elsewhere/secret"), at("elsewhere/none"), at("elsewhere"),
                              "/dev/null"};
  // Both spellings answer to the same DOS name, so the check must apply to the entry found by the
  // search in any case, not just to the lower-case name.
  for (const std::string link : {"tolvy.tmp", "TOLVY.TMP"}) {
    for (const fs::path& target : targets) {
      SCOPED_TRACE(link + " -> " + target.string());
      fs::create_symlink(target, at(link));
      EXPECT_RUN_ERROR(openTextFile(files, "tolvy.tmp", 1, FileMode::input, kAt),
                       ErrorNumber::pathFileAccessError);
      EXPECT_RUN_ERROR(openTextFile(files, "tolvy.tmp", 2, FileMode::output, kAt),
                       ErrorNumber::pathFileAccessError);
      EXPECT_EQ(posix.attributes(dir + "TOLVY.TMP").error, DosError::accessDenied);
      EXPECT_EQ(posix.rename(dir + "OTHER.TMP", dir + "TOLVY.TMP"), DosError::accessDenied);
      // Reached by another name, the working directory is still the working directory.
      fs::create_directory_symlink(temp.path(), at("alias"));
      // The path goes through a link back to this same directory, so comparing path texts would
      // not notice it; the directory reached must be recognised as the working one.
      EXPECT_EQ(posix.open(dir + "ALIAS\\TOLVY.TMP", host::Access::write).error,
                DosError::accessDenied);
      fs::remove(at("alias"));

      // The link itself must survive, neither removed nor replaced, and the checks after it show
      // that nothing was read over, created or renamed through it.
      EXPECT_TRUE(fs::is_symlink(at(link)));
      fs::remove(at(link));
      EXPECT_EQ(testing::readHostFile(at("elsewhere/secret")), "secret");
      EXPECT_FALSE(fs::exists(at("elsewhere/none")));
      EXPECT_EQ(testing::readHostFile(at("other.tmp")), "other");
    }
  }
  EXPECT_FALSE(isOpen(1));
  EXPECT_FALSE(isOpen(2));
}

// Makes a FIFO, a socket or a character device (the null device) at the path; false where
// the system does not let this process make one.
bool plantSpecialFile(const std::string& kind, const fs::path& path) {
  if (kind == "fifo") return ::mkfifo(path.c_str(), 0666) == 0;
  if (kind == "device") return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  // The size must be below the array's, not equal to it, so that a zero byte of the cleared
  // address still ends the copied name.
  if (fd < 0 || name.size() >= sizeof address.sun_path) return false;
  name.copy(address.sun_path, name.size());
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// A FIFO without a writer would keep an open for reading waiting, and one without a reader an
// open for writing, for ever; in the board directory neither is ever waited on.
TEST_F(PosixFilesTest, RefusesSpecialFilesPlantedInTheWorkingDirectoryWithoutWaitingOnThem) {
  testing::writeHostFile(at("other.tmp"), "other");
  const std::string dir = "C:\\" + posix.currentDirectory('C').value + "\\";
  for (const std::string kind : {"fifo", "socket", "device"}) {
    for (const std::string name : {"tolvy.dat", "tolvy.tmp"}) {
      SCOPED_TRACE(::testing::Message() << kind << " as " << name);
      if (!plantSpecialFile(kind, at(name))) {
        // An ordinary user can make a FIFO and a socket, so failing there is a fault of the setup;
        // only the device may be left out.
        ASSERT_EQ(kind, "device") << "could not make the " << kind;
        continue;  // a device needs privileges this process lacks
      }
      const fs::file_type planted = fs::symlink_status(at(name)).type();
      const std::string dosName = text::upperAscii(name);
      // With no process at the FIFO's other end, a blocking open would hang the test here instead
      // of failing it.
      EXPECT_RUN_ERROR(openTextFile(files, name, 1, FileMode::input, kAt),
                       ErrorNumber::pathFileAccessError);
      EXPECT_RUN_ERROR(openTextFile(files, name, 2, FileMode::output, kAt),
                       ErrorNumber::pathFileAccessError);
      EXPECT_EQ(posix.attributes(dir + dosName).error, DosError::accessDenied);
      EXPECT_EQ(posix.rename(dir + "OTHER.TMP", dir + dosName), DosError::accessDenied);
      // The refused calls must leave the entry as it was planted; an output open or a rename that
      // replaced it would change the type.
      EXPECT_EQ(fs::symlink_status(at(name)).type(), planted);
      EXPECT_EQ(testing::readHostFile(at("other.tmp")), "other");
      fs::remove(at(name));
    }
  }
  EXPECT_FALSE(isOpen(1));
  EXPECT_FALSE(isOpen(2));
}

TEST_F(PosixFilesTest, FollowsLinksOutsideTheWorkingDirectory) {
  fs::create_directories(at("elsewhere"));
  fs::create_directories(at("node1"));
  testing::writeHostFile(at("elsewhere/drop.sys"), "COM1:\r\n");
  fs::create_symlink(at("elsewhere/drop.sys"), at("node1/door.sys"));
  // "node2" reaches the drop file through two links, one for the directory and one for the file,
  // while "node1" uses only the second.
  fs::create_directory_symlink(at("node1"), at("node2"));
  for (const char* name : {"node1\\door.sys", "node2\\door.sys"}) {
    SCOPED_TRACE(name);
    openTextFile(files, name, 1, FileMode::input, kAt);
    EXPECT_EQ(readLine(files, 1, kAt), "COM1:");
    closeAllChannels(files, kAt);
  }
  const std::string dir = "C:\\" + posix.currentDirectory('C').value + "\\";
  // The attributes are those of the regular file behind the link, not of the link. A device
  // outside the working directory is reported as a device rather than refused.
  EXPECT_EQ(posix.attributes(dir + "NODE1\\DOOR.SYS").value, host::kArchiveAttribute);
  EXPECT_EQ(posix.attributes("C:\\DEV\\NULL").value, host::kDeviceAttribute);
}

TEST_F(PosixFilesTest, ForgetsAClosedHandle) {
  const std::string path = "C:\\" + posix.currentDirectory('C').value + "\\F.TXT";
  const host::DosResult<host::Handle> created = posix.create(path);
  ASSERT_TRUE(created.ok());
  EXPECT_EQ(posix.write(created.value, std::span<const char>("abc", 3)).value, 3u);
  EXPECT_EQ(posix.close(created.value).error, DosError::none);
  // The handle's number must not stay valid once closed, or a late close or read could hit a file
  // opened afterwards. Both the plain and the extended error say so.
  const host::DosResult<> again = posix.close(created.value);
  EXPECT_EQ(again.error, DosError::invalidHandle);
  EXPECT_EQ(again.extended, DosError::invalidHandle);
  std::array<char, 4> buffer{};
  EXPECT_EQ(posix.read(created.value, buffer).error, DosError::invalidHandle);
}

}  // namespace
}  // namespace tolvy
