/*
 * Resolves names to full paths by the shared name rules, then asks the host about the entry or has
 * it renamed. A name the rules refuse, or a device name, gets no further than that first step.
 * Failures come back as enum values.
 */
#include "runtime/files/file_entries.h"

#include <optional>
#include <string>

#include "runtime/files/file_names.h"

namespace tolvy {
namespace {

// Empty for a refused name and for a device alike, so "COM1:" can be neither end of a rename.
std::optional<std::string> filePath(host::Directory& directory, std::string_view name) {
  std::optional<FullPath> path = fullPathIfValid(directory, name);
  if (!path || path->device) return std::nullopt;
  return std::move(path->path);
}

}  // namespace

EntryKind entryKind(host::Directory& directory, std::string_view name) {
  const std::optional<FullPath> path = fullPathIfValid(directory, name);
  if (!path) return EntryKind::missing;
  if (path->device) return EntryKind::other;
  const host::DosResult<std::uint8_t> attributes = directory.attributes(path->path);
  if (attributes.error == host::DosError::fileNotFound ||
      attributes.error == host::DosError::pathNotFound) {
    return EntryKind::missing;
  }
  // Tested after the two not-found errors, which would otherwise come out as unknown.
  if (!attributes.ok()) return EntryKind::unknown;
  // Either bit alone rules out a disk file; other attribute bits do not count.
  const std::uint8_t notAFile = host::kDirectoryAttribute | host::kDeviceAttribute;
  return (attributes.value & notAFile) == 0 ? EntryKind::diskFile : EntryKind::other;
}

Renamed renameFile(host::Directory& directory, std::string_view from, std::string_view to) {
  const std::optional<std::string> source = filePath(directory, from);
  const std::optional<std::string> target = filePath(directory, to);
  if (!source || !target) return Renamed::refused;
  const host::DosError renamed = directory.rename(*source, *target);
  if (renamed == host::DosError::none) return Renamed::done;
  return renamed == host::DosError::writeFault ? Renamed::unsynced : Renamed::refused;
}

}  // namespace tolvy
