// The fake host and the real one answer the same cases alike, so that unit tests written
// against the fake say something about the real program.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "host/native_host.h"
#include "runtime/files/file_names.h"
#include "runtime/files/text_files.h"
#include "tests/host/native_host_facts.h"
#include "tests/host/temp_working_directory.h"
#include "tests/support/fake_files.h"
#include "tests/support/run_error_assert.h"
#include "tests/support/text_file_cases.h"
#include "text/dos_name.h"

namespace tolvy {
namespace {

using host::DosError;
namespace fs = std::filesystem;

// Every call that takes a FailurePlace gets this one, and no expectation here compares it, so its
// numbers do not affect a result.
constexpr FailurePlace kAt{0x0005, 0x0001};

// One of the two hosts, with files put in place under lower-case host names relative to
// its current directory ("door.sys", "node1/door.sys").
class World {
 public:
  // The fixture deletes the chosen world through a pointer to this base, which needs a virtual
  // destructor to be defined behaviour.
  virtual ~World() = default;
  // The reference points into the world and is good only as long as the world lives. The same goes
  // for directory().
  virtual host::FileStore& store() = 0;
  virtual host::Directory& directory() = 0;
  /// The drive the current directory is on.
  virtual char workingDrive() = 0;
  /// Whether a file open for writing is shared with readers only, as Windows shares it; DOS
  /// on POSIX has no such sharing.
  virtual bool sharesWithReadersOnly() = 0;
  // Puts the bytes in place without going through the store under test, and replaces a file
  // already there, which the loops over cases rely on.
  virtual void putFile(const std::string& name, const std::string& bytes) = 0;
  virtual void makeDirectory(const std::string& name) = 0;
  // Gives nullopt for a file that is not there, so a removed file can be told from an empty one.
  virtual std::optional<std::string> fileBytes(const std::string& name) = 0;
};

class FakeWorld final : public World {
 public:
  // This must agree with the prefix that key() builds. Full paths are made from the current
  // directory, so with another name here the store would look for files under keys that putFile
  // never wrote.
  FakeWorld() { fake_.currentDirectoryPath = "WORK"; }
  // Store and directory are one object, so a file removed or renamed through one is seen at once
  // through the other.
  host::FileStore& store() override { return fake_; }
  host::Directory& directory() override { return fake_; }
  char workingDrive() override { return 'C'; }
  bool sharesWithReadersOnly() override { return false; }
  void putFile(const std::string& name, const std::string& bytes) override {
    fake_.files[key(name)] = bytes;
  }
  void makeDirectory(const std::string& name) override { fake_.directories.insert(key(name)); }
  std::optional<std::string> fileBytes(const std::string& name) override {
    return fake_.fileBytes(key(name));
  }

 private:
  // Turns a host name into the full DOS path that the fake files are kept under: "node1/door.sys"
  // becomes "C:\WORK\NODE1\DOOR.SYS".
  static std::string key(const std::string& name) {
    std::string key = "C:\\WORK\\" + text::upperAscii(name);
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
  }
  testing::FakeFiles fake_;
};

// The host the program is built with, on a temporary directory of the real file system.
class NativeWorld final : public World {
 public:
  host::FileStore& store() override { return host_.files; }
  host::Directory& directory() override { return host_.directory; }
  // A POSIX host has drive C: alone; on Windows the directory is where the system put it.
  char workingDrive() override {
    // A path such as "c:\temp\x" gives 'C' from its first letter. "/tmp/x" has no colon in second
    // place and falls back to 'C'. The size check comes first so that path[1] is there to read.
    const std::string path = temp_.path().string();
    return path.size() > 1 && path[1] == ':' ? text::upperAscii(path[0]) : 'C';
  }
  bool sharesWithReadersOnly() override { return testing::nativeHostSharesWithReadersOnly(); }
  void putFile(const std::string& name, const std::string& bytes) override {
    testing::writeHostFile(temp_.path() / name, bytes);
  }
  void makeDirectory(const std::string& name) override {
    fs::create_directories(temp_.path() / name);
  }
  std::optional<std::string> fileBytes(const std::string& name) override {
    return testing::readHostFile(temp_.path() / name);
  }

 private:
  // The order of these members matters: they are built from top to bottom and destroyed in
  // reverse. The directory is there before the native host and outlives it, and host_ is made from
  // native_, which must already exist.
  testing::TempWorkingDirectory temp_;
  host::NativeHost native_;
  host::Host host_ = native_.host();
};

// The parameter picks the world: true for the native host, false for the fake. GoogleTest builds a
// new fixture for each test, so files do not carry over from one test to the next, but they do
// between the cases of a loop.
class FileStoreContract : public ::testing::TestWithParam<bool> {
 protected:
  // Both arms are spelled as unique_ptr<World> because the conditional operator finds no common
  // type for pointers to two sibling classes.
  FileStoreContract()
      : world_(GetParam() ? std::unique_ptr<World>(new NativeWorld)
                          : std::unique_ptr<World>(new FakeWorld)) {}

  World& world() { return *world_; }
  // The store and the directory are handed full paths, so each plain name goes through here first.
  // TextFiles is given the directory itself and takes plain names.
  std::string full(std::string_view name) { return fullPath(world().directory(), name, kAt).path; }
  /// A drive letter that names no drive.
  char missingDrive() {
    // The search starts after C, the fake's working drive, and takes the first letter whose
    // current directory cannot be told. If D: answers and E: does not, the result is 'E'.
    char drive = 'D';
    while (drive < 'Z' && world().directory().currentDirectory(drive).ok()) ++drive;
    return drive;
  }

 private:
  std::unique_ptr<World> world_;
};

TEST_P(FileStoreContract, ReadsEachByteSequenceAsItsLines) {
  TextFiles files(world().store(), world().directory());
  for (const testing::ReadCase& c : testing::readCases()) {
    SCOPED_TRACE(c.title);
    world().putFile("in.txt", c.bytes);
    // The file was put down as "in.txt", so this also checks that a name is found whatever its
    // case.
    openTextFile(files, "IN.TXT", 1, FileMode::input, kAt);
    std::vector<std::string> lines;
    while (!atEndOfFile(files, 1, kAt)) lines.emplace_back(readLine(files, 1, kAt));
    EXPECT_EQ(lines, c.lines);
    // Frees channel 1, which the next case opens again on the same file name.
    closeAllChannels(files, kAt);
  }
}

TEST_P(FileStoreContract, WritesEachTextAsItsBytes) {
  TextFiles files(world().store(), world().directory());
  for (const testing::WriteCase& c : testing::writeCases()) {
    SCOPED_TRACE(c.title);
    // The old content is long filler, so an open for output that did not empty the file would
    // leave '#' characters behind the new text and fail the comparison.
    world().putFile("out.txt", std::string(1000, '#'));
    openTextFile(files, "out.txt", 2, FileMode::output, kAt);
    for (const std::string& line : c.lines) writeLine(files, 2, line, kAt);
    // The bytes are compared only after the close, so whatever closing adds to the file counts
    // too.
    closeChannels(files, std::array{2}, kAt);
    EXPECT_EQ(world().fileBytes("out.txt"), c.bytes);
  }
  // Here no file is in place beforehand: opening for output has to create one as well as replace
  // one.
  openTextFile(files, "new.txt", 2, FileMode::output, kAt);
  writeLine(files, 2, "created", kAt);
  closeAllChannels(files, kAt);
  EXPECT_EQ(world().fileBytes("new.txt"), "created\r\n");
}

TEST_P(FileStoreContract, AnswersEachOpenWithTheSameDosError) {
  world().putFile("door.sys", "x");
  world().makeDirectory("node1");
  host::FileStore& store = world().store();
  // The braces make a string of three characters, so with 'D' missing the name is "D:\door.sys".
  const std::string onMissingDrive = std::string{missingDrive(), ':', '\\'} + "door.sys";
  // A missing last part is fileNotFound, while a missing directory before it, or a file used as
  // one, is pathNotFound. Opening for writing does not create: "missing.sys" fails for both kinds
  // of access.
  struct Case {
    std::string name;
    host::Access access;
    DosError error;
  } cases[] = {
      {"door.sys", host::Access::read, DosError::none},
      {"door.sys", host::Access::write, DosError::none},
      {"missing.sys", host::Access::read, DosError::fileNotFound},
      {"missing.sys", host::Access::write, DosError::fileNotFound},
      {"nodir\\door.sys", host::Access::read, DosError::pathNotFound},
      {"door.sys\\x", host::Access::read, DosError::pathNotFound},
      {"node1", host::Access::read, DosError::accessDenied},
      {"node1", host::Access::write, DosError::accessDenied},
      {onMissingDrive, host::Access::read, DosError::pathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const host::DosResult<host::Handle> opened = store.open(full(c.name), c.access);
    EXPECT_EQ(opened.error, c.error);
    // Only a successful open has a handle to give back. It is closed before the next case, since
    // "door.sys" is opened twice and a handle left over could affect the second open.
    if (opened.ok()) {
      EXPECT_EQ(store.close(opened.value).error, DosError::none);
    }
  }
  EXPECT_EQ(store.create(full("nodir\\new.txt")).error, DosError::pathNotFound);
  EXPECT_EQ(store.create(full("node1")).error, DosError::accessDenied);
  // The same missing drive gives two errors: pathNotFound when it is part of a file name, as
  // above, and invalidDrive when its current directory is asked for.
  EXPECT_EQ(world().directory().currentDirectory(missingDrive()).error, DosError::invalidDrive);
  EXPECT_EQ(world().directory().currentDrive(), world().workingDrive());
}

TEST_P(FileStoreContract, TellsTheAttributesOfWhatANameStandsFor) {
  world().putFile("door.sys", "x");
  world().makeDirectory("node1");
  // The expected result is built from either an attribute byte or an error. Both fields are
  // compared, so in a failed case the value must also be what a DosResult made from an error alone
  // holds.
  struct Case {
    std::string name;
    host::DosResult<std::uint8_t> attributes;
  } cases[] = {
      {"door.sys", host::kArchiveAttribute},       {"DOOR.SYS", host::kArchiveAttribute},
      {"node1", host::kDirectoryAttribute},        {"missing.sys", DosError::fileNotFound},
      {"nodir\\door.sys", DosError::pathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const host::DosResult<std::uint8_t> attributes = world().directory().attributes(full(c.name));
    EXPECT_EQ(attributes.error, c.attributes.error);
    EXPECT_EQ(attributes.value, c.attributes.value);
  }
}

// The swap's two commands: "del tolvy.dat", then "ren tolvy.tmp tolvy.dat".
TEST_P(FileStoreContract, RemovesAFile) {
  // Both files are present, so the test also shows that removing the ledger leaves the work file
  // alone.
  world().putFile("tolvy.dat", "old ledger");
  world().putFile("tolvy.tmp", "new ledger");
  EXPECT_EQ(world().directory().remove(full("tolvy.dat")), DosError::none);
  EXPECT_EQ(world().fileBytes("tolvy.dat"), std::nullopt);
  EXPECT_EQ(world().fileBytes("tolvy.tmp"), "new ledger");
}

TEST_P(FileStoreContract, RenamesAFile) {
  world().putFile("tolvy.tmp", "new ledger");
  // The target name is free here, as it is in the swap once the delete is done.
  EXPECT_EQ(world().directory().rename(full("tolvy.tmp"), full("tolvy.dat")), DosError::none);
  EXPECT_EQ(world().fileBytes("tolvy.dat"), "new ledger");
  EXPECT_EQ(world().fileBytes("tolvy.tmp"), std::nullopt);
}

TEST_P(FileStoreContract, AnswersEachRemoveItCannotDoWithItsDosError) {
  host::Directory& directory = world().directory();
  world().putFile("tolvy.dat", "old ledger");
  world().makeDirectory("node1");
  EXPECT_EQ(directory.remove(full("gone.dat")), DosError::fileNotFound);
  EXPECT_EQ(directory.remove(full("nodir\\tolvy.dat")), DosError::pathNotFound);
  // remove() is for files only: a directory is refused, even an empty one.
  EXPECT_EQ(directory.remove(full("node1")), DosError::accessDenied);
  EXPECT_EQ(world().fileBytes("tolvy.dat"), "old ledger");
}

TEST_P(FileStoreContract, AnswersEachRenameItCannotDoWithItsDosError) {
  host::Directory& directory = world().directory();
  world().putFile("tolvy.dat", "old ledger");
  world().putFile("tolvy.tmp", "new ledger");
  // Renaming onto an existing file is refused, where POSIX rename() would replace it. The swap
  // therefore has to delete the ledger first, and both files must keep their bytes after the
  // refusal.
  EXPECT_EQ(directory.rename(full("tolvy.tmp"), full("tolvy.dat")), DosError::fileExists);
  // "x.dat" does not exist, so in this case and the next the error can come only from the source
  // name.
  EXPECT_EQ(directory.rename(full("gone.tmp"), full("x.dat")), DosError::fileNotFound);
  EXPECT_EQ(directory.rename(full("nodir\\tolvy.tmp"), full("x.dat")), DosError::pathNotFound);
  EXPECT_EQ(world().fileBytes("tolvy.dat"), "old ledger");
  EXPECT_EQ(world().fileBytes("tolvy.tmp"), "new ledger");
}

TEST_P(FileStoreContract, ASecondHandleForWritingIsRefusedWhereAWriterSharesWithReadersOnly) {
  world().putFile("tolvy.dat", "ledger");
  host::FileStore& store = world().store();
  const std::string ledger = full("tolvy.dat");
  // This handle stays open through the two opens below, since the sharing rule shows only while a
  // writer holds the file.
  const host::DosResult<host::Handle> writer = store.open(ledger, host::Access::write);
  ASSERT_TRUE(writer.ok());
  const host::DosResult<host::Handle> reader = store.open(ledger, host::Access::read);
  EXPECT_TRUE(reader.ok());
  const host::DosResult<host::Handle> second = store.open(ledger, host::Access::write);
  const DosError expected =
      world().sharesWithReadersOnly() ? DosError::sharingViolation : DosError::none;
  EXPECT_EQ(second.error, expected);
  // The extended error is checked only where a refusal is expected, and must then repeat the plain
  // one.
  if (expected != DosError::none) {
    EXPECT_EQ(second.extended, expected);
  }
  // The second writer may have been refused, so each result is asked before its handle is closed.
  // All closing waits until here so that the opens overlap.
  for (const host::DosResult<host::Handle>* opened : {&writer, &reader, &second}) {
    if (opened->ok()) {
      EXPECT_EQ(store.close(opened->value).error, DosError::none);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, FileStoreContract, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& host) {
                           // The names stand in for the parameter in test names, as in
                           // "Hosts/FileStoreContract.RemovesAFile/Fake", so one host can be
                           // picked with a filter.
                           return host.param ? "Native" : "Fake";
                         });

}  // namespace
}  // namespace tolvy
