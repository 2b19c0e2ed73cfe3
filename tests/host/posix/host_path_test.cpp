/*
 * Checks how a full DOS path is matched, component by component, against the names a
 * case-sensitive host directory really holds. Most of it is a table: each case gets a directory of
 * its own with the listed entries, and the result must be an error, an existing entry, or the name
 * a new file would get. The other tests cover the shortcut that starts from the working directory
 * instead of the root, and the drive letter. That shortcut needs the caller to pass the working
 * directory in DOS form.
 */
#include "host/posix/host_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/temp_working_directory.h"
#include "text/dos_name.h"

namespace tolvy::host {
namespace {

namespace fs = std::filesystem;

// The DOS form of a host directory, as the current directory would give it.
std::string dosFormOf(const fs::path& directory) {
  // The path must be absolute: substr(1) drops the leading slash, so /tmp/Ab becomes TMP\AB,
  // without a backslash at either end.
  std::string dos;
  for (const char c : directory.string().substr(1)) dos += c == '/' ? '\\' : text::upperAscii(c);
  return dos;
}

// Entries ending in a slash are directories.
void makeEntries(const fs::path& directory, const std::vector<std::string>& entries) {
  // Creates one level only, so the parent must exist already. An entry inside a subdirectory needs
  // that subdirectory listed before it, because writing a file here is not preceded by making its
  // directory.
  fs::create_directory(directory);
  for (const std::string& entry : entries) {
    if (entry.ends_with('/')) {
      fs::create_directories(directory / entry);
    } else {
      // The file's content is its own entry name.
      testing::writeHostFile(directory / entry, entry);
    }
  }
}

// A case names either an error, and then found and exists are not looked at, or none, and then
// both are checked.
struct ResolveCase {
  std::string title;
  std::vector<std::string> entries;
  std::string rest;        // the full path after the case's own directory
  DosError error;          // or none, and then:
  std::string found = "";  // the host entry, relative to the case's directory
  bool exists = true;      // false: found is the name a new file gets
};

TEST(HostPath, FindsEachComponentByNameUpperCasedOrShortForm) {
  testing::TempWorkingDirectory temp;
  const DosError ok = DosError::none;
  // A short form is the first eight characters, a dot and the next three, so averylongname answers
  // to AVERYLON.GNA and longname.text to LONGNAME.TEX. Where two entries share a short form
  // neither is chosen, and the path counts as missing. Among names that are equal once
  // upper-cased, the exact spelling wins, then byte order: Door.sys comes before door.SYS because
  // D is 0x44 and d is 0x64.
  const ResolveCase cases[] = {
      {"upper-cased", {"Door.SYS"}, "DOOR.SYS", ok, "Door.SYS"},
      {"exact first", {"door.sys", "DOOR.SYS"}, "DOOR.SYS", ok, "DOOR.SYS"},
      {"byte order among equals", {"door.SYS", "Door.sys"}, "DOOR.SYS", ok, "Door.sys"},
      {"short form", {"longname.text"}, "LONGNAME.TEX", ok, "longname.text"},
      {"upper-cased before short form",
       {"longname.text", "longname.tex"},
       "LONGNAME.TEX",
       ok,
       "longname.tex"},
      {"a short form two entries share finds neither",
       {"longname.texas", "Longname.text"},
       "LONGNAME.TEX",
       ok,
       "longname.tex",
       false},
      {"nor does a directory's",
       {"dropfiles-node1/", "dropfiles-node1/door.sys", "dropfiles-node2/",
        "dropfiles-node2/door.sys"},
       "DROPFILE.S-N\\DOOR.SYS",
       DosError::pathNotFound},
      {"upper-cased before a shared short form",
       {"longname.texas", "longname.text", "Longname.tex"},
       "LONGNAME.TEX",
       ok,
       "Longname.tex"},
      {"inserted dot", {"averylongname"}, "AVERYLON.GNA", ok, "averylongname"},
      {"no short form for a refused name",
       {"averylongname.txt"},
       "AVERYLON.GNA",
       ok,
       "averylon.gna",
       false},
      {"no short form for a leading dot", {".hidden"}, "HIDDEN", ok, "hidden", false},
      {"a name no rule would give", {"a.b.c"}, "A.B.C", ok, "a.b.c"},
      {"directory by short form",
       {"synchronet/", "synchronet/sbbs.ini"},
       "SYNCHRON.ET\\SBBS.INI",
       ok,
       "synchronet/sbbs.ini"},
      {"slash separates too", {"node1/", "node1/door.sys"}, "NODE1/DOOR.SYS", ok, "node1/door.sys"},
      {"missing file", {"tolvy.dat"}, "TOLVY.TMP", ok, "tolvy.tmp", false},
      {"missing file in a found directory",
       {"Node1/"},
       "NODE1\\TOLVY.TMP",
       ok,
       "Node1/tolvy.tmp",
       false},
      {"missing directory", {}, "NODIR\\DOOR.SYS", DosError::pathNotFound},
      {"file on the way", {"file"}, "FILE\\DOOR.SYS", DosError::pathNotFound},
      {"empty part on the way", {"x"}, "\\X", DosError::pathNotFound},
      {"no last part", {}, "", DosError::fileNotFound},
      {"dot parts are not entries", {"x"}, "..", ok, "..", false},
  };
  int number = 0;
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.title);
    // A fresh directory for each case keeps the entries of one from matching in another.
    const std::string caseName = "case" + std::to_string(++number);
    makeEntries(temp.path() / caseName, c.entries);
    const std::string full =
        "C:\\" + dosFormOf(temp.path()) + "\\" + text::upperAscii(caseName) + "\\" + c.rest;
    // With no working directory given, the search starts at the root, so the upper-cased parts of
    // the temporary path and of the case directory have to be found as well.
    const DosResult<HostPath> resolved = resolveHostPath(full, {});
    // The value means something only when the error is the expected one, so a mismatch ends the
    // test here.
    ASSERT_EQ(resolved.error, c.error);
    if (c.error != DosError::none) continue;
    EXPECT_EQ(resolved.value.exists, c.exists);
    // Paths compare part by part as text, without normalising, so the host spelling of each
    // directory must come back too, and a last part of .. stays as it is.
    EXPECT_EQ(fs::path(resolved.value.path()), temp.path() / caseName / c.found);
  }
}

TEST(HostPath, FindsPathsUnderTheWorkingDirectoryFromTheWorkingDirectoryItself) {
  testing::TempWorkingDirectory temp;
  // Both spell BBS; only the working directory holds the file.
  makeEntries(temp.path() / "BBS", {});
  // The two directories differ only in case, so the DOS path cannot tell them apart and the
  // outcome shows which one was searched.
  makeEntries(temp.path() / "bbs", {"door.sys"});
  fs::current_path(temp.path() / "bbs");
  const std::string working = dosFormOf(temp.path()) + "\\BBS";

  const DosResult<HostPath> resolved =
      resolveHostPath("C:\\" + working + "\\DOOR.SYS", {working, std::nullopt});
  ASSERT_TRUE(resolved.ok());
  EXPECT_TRUE(resolved.value.exists);
  // The part of the path that equals the working directory is replaced by a dot, not looked up
  // again by name.
  EXPECT_EQ(resolved.value.directory, ".");
  EXPECT_EQ(resolveHostPath("C:/" + working + "/DOOR.SYS", {working, std::nullopt}).value.directory,
            ".");

  // From the root, the exact spelling wins and the file is not there.
  EXPECT_FALSE(resolveHostPath("C:\\" + working + "\\DOOR.SYS", {}).value.exists);
  // A directory whose name holds a backslash is reached only this way.
  makeEntries(temp.path() / "a\\b", {"door.sys"});
  // In DOS form the backslash in this name looks like a separator, so a search from the root asks
  // for a directory A and finds none.
  fs::current_path(temp.path() / "a\\b");
  const std::string odd = dosFormOf(temp.path()) + "\\A\\B";
  EXPECT_TRUE(resolveHostPath("C:\\" + odd + "\\DOOR.SYS", {odd, std::nullopt}).value.exists);
  EXPECT_EQ(resolveHostPath("C:\\" + odd + "\\DOOR.SYS", {}).error, DosError::pathNotFound);
}

TEST(HostPath, KnowsOnlyDriveC) {
  EXPECT_EQ(resolveHostPath("D:\\TMP", {}).error, DosError::pathNotFound);
  EXPECT_EQ(resolveHostPath("1:\\TMP", {}).error, DosError::pathNotFound);
  // A missing last part is no error, so this holds whether or not the host has a matching entry in
  // its root.
  EXPECT_TRUE(resolveHostPath("C:\\TMP", {}).ok());
}

}  // namespace
}  // namespace tolvy::host
