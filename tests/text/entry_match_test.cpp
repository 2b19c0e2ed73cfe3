/*
 * Checks how a DOS name is matched against a directory listing. Each case feeds its entries to a
 * fresh matcher in listing order and then asks for the pick, comparing both the name and its
 * position. A second test checks when the matcher reports that further entries cannot change the
 * result.
 */
#include "text/entry_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvy::text {
namespace {

// The one rule both hosts name entries by. Entries are "name", or "name|SHORT~1.NAM" for one
// the file system gave a short name of its own.
TEST(EntryMatch, PicksTheEntryADosNameMeans) {
  // The cases rank an exact name above an upper-cased one, and that above a short form, whatever
  // the order of offering. Among upper-cased equals the lowest bytes win: "Door.sys" beats
  // "door.SYS" because D (44h) sorts before d (64h). Short forms have no such tie-break: two
  // entries that share one give no pick. The inserted dot comes after eight characters, so
  // "averylongname" splits into AVERYLON and GNA and the rest is dropped.
  struct Case {
    std::string title;
    std::vector<std::string> entries;
    std::string component;
    std::string picked;  // empty: no entry
  } cases[] = {
      {"upper-cased", {"Door.SYS"}, "DOOR.SYS", "Door.SYS"},
      {"exact first", {"door.sys", "DOOR.SYS"}, "DOOR.SYS", "DOOR.SYS"},
      {"exact first, offered first", {"DOOR.SYS", "Door.sys"}, "DOOR.SYS", "DOOR.SYS"},
      {"byte order among equals", {"door.SYS", "Door.sys"}, "DOOR.SYS", "Door.sys"},
      {"short form by the rules", {"longname.text"}, "LONGNAME.TEX", "longname.text"},
      {"inserted dot", {"averylongname"}, "AVERYLON.GNA", "averylongname"},
      {"the file system's short name", {"my door.sys|MYDOOR~1.SYS"}, "MYDOOR~1.SYS", "my door.sys"},
      {"a short name in lower case", {"my door.sys|mydoor~1.sys"}, "MYDOOR~1.SYS", "my door.sys"},
      {"upper-cased before short form",
       {"longname.text", "longname.tex"},
       "LONGNAME.TEX",
       "longname.tex"},
      {"upper-cased before short form, offered first",
       {"longname.tex", "longname.text"},
       "LONGNAME.TEX",
       "longname.tex"},
      {"a short form two share", {"longname.texas", "Longname.text"}, "LONGNAME.TEX", ""},
      {"a short form two directories share",
       {"dropfiles-node1", "dropfiles-node2"},
       "DROPFILE.S-N",
       ""},
      {"upper-cased before a shared short form",
       {"longname.texas", "longname.text", "Longname.tex"},
       "LONGNAME.TEX",
       "Longname.tex"},
      {"a rule's form and another's short name",
       {"longname.text", "other.txt|LONGNAME.TEX"},
       "LONGNAME.TEX",
       ""},
      {"one entry by both of its short forms",
       {"longname.text|LONGNAME.TEX"},
       "LONGNAME.TEX",
       "longname.text"},
      {"no short form for a name the rules refuse", {"averylongname.txt"}, "AVERYLON.GNA", ""},
      {"no short form for a leading dot", {".hidden"}, "HIDDEN", ""},
      {"a name the rules refuse, upper-cased", {"a+b.txt"}, "A+B.TXT", "a+b.txt"},
      {"a name no rule would give", {"a.b.c"}, "A.B.C", "a.b.c"},
      {"code page 437 bytes as they are", {"m\x81ller.dat"}, "M\x81LLER.DAT", "m\x81ller.dat"},
      {"nothing", {"door.sys"}, "TOLVY.DAT", ""},
      {"an empty listing", {}, "TOLVY.DAT", ""},
      {"an empty component", {"x"}, "", ""},
      {"dot parts are no entries", {".", ".."}, "..", ""},
      {"a component with a NUL", {std::string("a\0b", 3)}, std::string("A\0B", 3), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EntryMatch match(c.component);
    std::vector<std::string> names;
    for (const std::string& entry : c.entries) {
      const std::size_t bar = entry.find('|');
      // With no bar the position is npos, and the substring is then the whole entry.
      names.push_back(entry.substr(0, bar));
      match.offer(names.back(), bar == std::string::npos ? "" : entry.substr(bar + 1));
    }
    const std::optional<EntryMatch::Pick> picked = match.picked();
    // An empty string stands for no pick, which works because no entry in the table has an empty
    // name.
    EXPECT_EQ(picked ? picked->name : "", c.picked);
    if (picked) {
      // The position counts offers from 0, so it must index the very name that was picked.
      EXPECT_EQ(names.at(picked->position), picked->name);
    }
  }
}

// An upper-cased match alone does not settle the search, since the exact name may still follow and
// would win. The component ".." is settled before any offer because no entry can answer to it.
TEST(EntryMatch, IsSettledOnceTheExactNameIsOffered) {
  EntryMatch match("DOOR.SYS");
  match.offer("door.sys");
  EXPECT_FALSE(match.settled());
  match.offer("DOOR.SYS");
  EXPECT_TRUE(match.settled());
  EXPECT_TRUE(EntryMatch("..").settled());
}

}  // namespace
}  // namespace tolvy::text
