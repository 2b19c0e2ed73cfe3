#pragma once

// Which entry of a directory listing one DOS component names: the rule by which both hosts
// map DOS names onto host names. Bytes only: no locale is consulted.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvy::text {

/// The entry a DOS component ("TOLVY.DAT", "SYNCHRON.ET") names in a listing offered one entry
/// at a time, in any order: the entry named exactly so; else one whose name upper-cased is the
/// component, the first in byte order among such; else the one entry whose short form is the
/// component (its name as one part of a DOS name by the rules, or the file system's own short
/// name upper-cased). When several share that short form and none matches otherwise, the
/// component names none, so one node's directory is never taken for another's; nor does a
/// component that is empty, "." or "..", or holds a NUL.
///
///   EntryMatch match("LONGNAME.TEX");
///   match.offer("longname.text");      // a short form: picked unless a better one comes
///   match.offer("Longname.tex");       // upper-cased: picked
///   match.picked()->name == "Longname.tex", match.picked()->position == 1
class EntryMatch {
 public:
  struct Pick {
    std::size_t position = 0;  // among the entries offered, from 0
    std::string name;
  };

  /// The component must outlive the match.
  explicit EntryMatch(std::string_view component);

  /// Offers the listing's next entry; shortName is the file system's own short name for it,
  /// or empty.
  void offer(std::string_view name, std::string_view shortName = {});
  /// True once no later entry can change the pick: the exact name was offered, or the
  /// component can name nothing.
  bool settled() const { return exact_ || !valid_; }
  /// The entry the component names among those offered so far, or nothing.
  std::optional<Pick> picked() const;

 private:
  std::string_view component_;
  bool valid_ = false;
  std::size_t offered_ = 0;
  bool exact_ = false;
  std::optional<Pick> upperCased_;  // the first in byte order
  std::optional<Pick> shortForm_;
  int shortForms_ = 0;  // entries with the component as their short form
};

}  // namespace tolvy::text
