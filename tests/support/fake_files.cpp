/*
 * Answers DOS file calls from memory: a map from full path to bytes, a set of character devices,
 * and a table of open handles that each carry their own access and position. Paths are compared
 * without regard to case or slash direction, while the stored spelling stays the key for every
 * lookup after the first. Calls that can be made to fail take their injected error through fires,
 * which uses it up. findFile decides what a path names, and open, create, attributes, remove and
 * rename build on its answer. A create also marks its path, so that the next open can be failed
 * separately.
 */
#include "tests/support/fake_files.h"

#include <algorithm>

#include "text/dos_name.h"

namespace tolvy::testing {

using host::DosError;
using host::DosResult;

namespace {

// Changes only the slashes. Case is left alone so that the map keeps a name as it was first
// written; sameKey ignores it when comparing.
std::string keyOf(std::string_view fullPath) {
  std::string key(fullPath);
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
}

bool sameKey(std::string_view a, std::string_view b) {
  return text::upperAscii(keyOf(a)) == text::upperAscii(keyOf(b));
}

// The added backslash keeps neighbours apart: C:\DATA\X lies within C:\DATA, but C:\DATA2\X does
// not. A directory is not within itself.
bool keyWithin(std::string_view key, std::string_view directory) {
  const std::string upper = text::upperAscii(keyOf(key));
  const std::string prefix = text::upperAscii(keyOf(directory)) + '\\';
  return upper.starts_with(prefix);
}

// The parent of C:\A.TXT comes out as "C:" without a backslash, the form directoryExists accepts
// as the root.
std::string parentOf(const std::string& key) {
  return key.substr(0, key.rfind('\\'));
}

// The failure the call answers with, once its turn has come.
bool fires(InjectedError& injected, DosResult<>& failure) {
  if (injected.error == DosError::none) return false;
  // With after at 2, two calls pass and the third fails.
  if (injected.after > 0) {
    --injected.after;
    return false;
  }
  failure = DosResult<>(injected.error,
                        injected.extended == DosError::none ? injected.error : injected.extended);
  // Cleared once it has fired, so one injection fails one call and a retry goes through.
  injected = InjectedError{};
  return true;
}

// Returns the stored spelling, not the one asked for, because callers go on to use it in exact,
// case-sensitive lookups.
std::optional<std::string> findKey(const std::set<std::string>& keys, std::string_view key) {
  for (const std::string& candidate : keys) {
    if (sameKey(candidate, key)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> findKey(const std::map<std::string, std::string>& files,
                                   std::string_view key) {
  for (const auto& [candidate, bytes] : files) {
    if (sameKey(candidate, key)) return candidate;
  }
  return std::nullopt;
}

bool validDrive(std::string_view key) {
  return key.size() >= 3 && text::upperAscii(key[0]) == 'C' && key[1] == ':' && key[2] == '\\';
}

}  // namespace

std::optional<std::string> FakeFiles::fileBytes(std::string_view fullPath) const {
  const std::optional<std::string> key = findKey(files, keyOf(fullPath));
  if (!key) return std::nullopt;
  return files.at(*key);
}

// Directories need no entry of their own: one exists as soon as the current directory, a listed
// directory, a file or a device lies below it.
bool FakeFiles::directoryExists(const std::string& key) const {
  const std::string current = "C:\\" + currentDirectoryPath;
  if (sameKey(key, "C:") || sameKey(key, current) || keyWithin(current, key)) return true;
  for (const std::string& directory : directories) {
    if (sameKey(directory, key) || keyWithin(directory, key)) return true;
  }
  for (const auto& [file, bytes] : files) {
    if (keyWithin(file, key)) return true;
  }
  for (const std::string& device : characterDevices) {
    if (keyWithin(device, key)) return true;
  }
  return false;
}

// The error carries meaning for the callers: accessDenied stands for a directory, fileNotFound for
// a free name in an existing directory, and pathNotFound for a missing parent or a drive other
// than C.
DosResult<std::string> FakeFiles::findFile(std::string_view fullPath) const {
  const std::string key = keyOf(fullPath);
  if (!validDrive(key)) return DosError::pathNotFound;
  if (const auto device = findKey(characterDevices, key)) return *device;
  if (const auto file = findKey(files, key)) return *file;
  if (directoryExists(key)) return DosError::accessDenied;
  if (!directoryExists(parentOf(key))) return DosError::pathNotFound;
  return DosError::fileNotFound;
}

FakeFiles::OpenHandle* FakeFiles::handle(host::Handle handle) {
  const auto found = handles_.find(handle);
  return found == handles_.end() ? nullptr : &found->second;
}

// The counter only goes up, so a number that was closed is not handed out again and a stale handle
// is answered with invalidHandle.
host::Handle FakeFiles::addHandle(OpenHandle open) {
  const host::Handle handle = nextHandle_++;
  handles_.emplace(handle, std::move(open));
  return handle;
}

DosResult<host::Handle> FakeFiles::open(std::string_view fullPath, host::Access access) {
  calls.push_back("open " + std::string(fullPath) +
                  (access == host::Access::read ? " read" : " write"));
  // Worked out before the mark is cleared. Any open clears it, even one of another path, so
  // openAfterCreateError can only hit the first open after a create; that open leaves the
  // countdown of openError alone.
  const bool afterCreate = !justCreated_.empty() && sameKey(justCreated_, fullPath);
  justCreated_.clear();
  DosResult<> injected;
  if (fires(afterCreate ? openAfterCreateError : openError, injected)) {
    return {injected.error, injected.extended};
  }
  const DosResult<std::string> key = findFile(fullPath);
  if (!key.ok()) return key.error;
  return addHandle(OpenHandle{key.value, access, 0, characterDevices.contains(key.value)});
}

DosResult<host::Handle> FakeFiles::create(std::string_view fullPath) {
  calls.push_back("create " + std::string(fullPath));
  DosResult<> injected;
  if (fires(createError, injected)) return {injected.error, injected.extended};
  std::string key = keyOf(fullPath);
  const DosResult<std::string> existing = findFile(fullPath);
  // An existing file is emptied under its old spelling. Only fileNotFound lets a new name through,
  // so a directory or a missing parent fails here.
  if (existing.ok()) {
    key = existing.value;
  } else if (existing.error != DosError::fileNotFound) {
    return existing.error;
  }
  const bool device = characterDevices.contains(key);
  if (!device) files[key].clear();
  justCreated_ = key;
  return addHandle(OpenHandle{key, host::Access::write, 0, device});
}

DosResult<std::size_t> FakeFiles::read(host::Handle handle, std::span<char> buffer) {
  calls.push_back("read " + std::to_string(handle));
  ++reads;
  OpenHandle* open = this->handle(handle);
  // Checked before the injection, so a call on a bad handle does not use up the planned error.
  if (open == nullptr) return DosError::invalidHandle;
  DosResult<> injected;
  if (fires(readError, injected)) return {injected.error, injected.extended};
  if (open->access != host::Access::read) return DosError::accessDenied;
  std::string& bytes = files[open->key];
  // The end of the data is a successful read of 0 bytes, not an error.
  if (open->position >= bytes.size()) return std::size_t{0};
  const std::size_t count = std::min(buffer.size(), bytes.size() - open->position);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(open->position), count, buffer.begin());
  if (open->device) {
    bytes.erase(0, count);  // a device's input is gone once it is read
  } else {
    open->position += count;
  }
  return count;
}

DosResult<std::size_t> FakeFiles::write(host::Handle handle, std::span<const char> bytes) {
  calls.push_back("write " + std::to_string(handle) + " " + std::to_string(bytes.size()));
  // A write of no bytes is a cut and is counted apart from real writes, whether or not it
  // succeeds.
  ++(bytes.empty() ? cuts : writes);
  OpenHandle* open = this->handle(handle);
  if (open == nullptr) return DosError::invalidHandle;
  DosResult<> injected;
  if (fires(writeError, injected)) return {injected.error, injected.extended};
  if (open->access != host::Access::write) return DosError::accessDenied;
  std::string& content = files[open->key];
  if (open->device) {
    content.append(bytes.begin(), bytes.end());
    return bytes.size();
  }
  if (bytes.empty()) {
    // Cuts the file at the handle's position; the min keeps a position beyond the end from
    // lengthening it.
    content.resize(std::min(content.size(), open->position));
    return std::size_t{0};
  }
  std::size_t count = bytes.size();
  // Past the limit the write is short but still succeeds, like a full disk: with a limit of 10,
  // position 8 and 5 bytes, 2 are written. The inner min keeps the unsigned subtraction from
  // wrapping when the position is already beyond the limit.
  if (fileSizeLimit)
    count = std::min(count, *fileSizeLimit - std::min(*fileSizeLimit, open->position));
  if (content.size() < open->position + count) content.resize(open->position + count);
  std::copy_n(bytes.begin(), count, content.begin() + static_cast<std::ptrdiff_t>(open->position));
  open->position += count;
  return count;
}

DosResult<> FakeFiles::seekToEnd(host::Handle handle) {
  calls.push_back("seek " + std::to_string(handle));
  OpenHandle* open = this->handle(handle);
  if (open == nullptr) return DosError::invalidHandle;
  DosResult<> injected;
  if (fires(seekError, injected)) return injected;
  if (!open->device) open->position = files[open->key].size();
  return DosError::none;
}

DosResult<> FakeFiles::close(host::Handle handle) {
  calls.push_back("close " + std::to_string(handle));
  // The handle is gone before the injected error is considered, so a close that reports failure
  // has still closed it.
  if (handles_.erase(handle) == 0) return DosError::invalidHandle;
  DosResult<> injected;
  if (fires(closeError, injected)) return injected;
  return DosError::none;
}

DosResult<bool> FakeFiles::isCharacterDevice(host::Handle handle) {
  const OpenHandle* open = this->handle(handle);
  if (open == nullptr) return DosError::invalidHandle;
  return open->device;
}

DosResult<> FakeFiles::setRawMode(host::Handle handle) {
  calls.push_back("raw " + std::to_string(handle));
  if (this->handle(handle) == nullptr) return DosError::invalidHandle;
  DosResult<> injected;
  if (fires(rawModeError, injected)) return injected;
  return DosError::none;
}

DosResult<std::string> FakeFiles::currentDirectory(char drive) {
  if (drive != 'C') return DosError::invalidDrive;
  return currentDirectoryPath;
}

DosResult<std::uint8_t> FakeFiles::attributes(std::string_view fullPath) {
  calls.push_back("attributes " + std::string(fullPath));
  DosResult<> injected;
  if (fires(attributesError, injected)) return {injected.error, injected.extended};
  const DosResult<std::string> key = findFile(fullPath);
  if (key.ok()) {
    return characterDevices.contains(key.value) ? host::kDeviceAttribute : host::kArchiveAttribute;
  }
  // findFile tells a directory by refusing to open it.
  if (key.error == DosError::accessDenied) return host::kDirectoryAttribute;
  return key.error;
}

DosError FakeFiles::remove(std::string_view fullPath) {
  calls.push_back("remove " + std::string(fullPath));
  DosResult<> injected;
  if (fires(removeError, injected)) return injected.error;
  const DosResult<std::string> key = findFile(fullPath);
  if (!key.ok()) return key.error;
  files.erase(key.value);
  return DosError::none;
}

DosError FakeFiles::rename(std::string_view fullPath, std::string_view newFullPath) {
  calls.push_back("rename " + std::string(fullPath) + " " + std::string(newFullPath));
  DosResult<> injected;
  // A write fault comes after the rename is done, as a directory that cannot be synced does.
  if (fires(renameError, injected) && injected.error != DosError::writeFault) {
    return injected.error;
  }
  const DosResult<std::string> key = findFile(fullPath);
  if (!key.ok()) return key.error;
  const std::string newKey = keyOf(newFullPath);
  if (!files.contains(key.value) || newKey.find('\\') == std::string::npos) {
    return DosError::accessDenied;
  }
  // Only the last part of the new path counts, so the file stays in its directory: C:\A\X renamed
  // to C:\B\Y becomes C:\A\Y.
  const std::string target = parentOf(key.value) + newKey.substr(newKey.rfind('\\'));
  // Anything but a free name is refused, including the file's own name in another case.
  if (findFile(target).error != DosError::fileNotFound) return DosError::fileExists;
  auto node = files.extract(key.value);
  node.key() = target;
  files.insert(std::move(node));
  return injected.error;
}

DosError FakeFiles::lockDirectory(std::string_view name, std::string_view modelName,
                                  std::chrono::milliseconds wait) {
  calls.push_back("lock");
  // The arguments are recorded even when the lock is refused, and the wait is not actually spent.
  lockWait = wait;
  lockName = name;
  lockModelName = modelName;
  if (lockAnswer == DosError::none) locked = true;
  return lockAnswer;
}

void FakeFiles::unlockDirectory() {
  // Notes how many handles were still open when the lock was given up, so a test can check that
  // files were closed first. An unlock without a lock leaves the number as it was.
  if (locked) openHandlesAtUnlock = handles_.size();
  locked = false;
}

}  // namespace tolvy::testing
