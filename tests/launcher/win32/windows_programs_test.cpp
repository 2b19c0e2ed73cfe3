// What a Windows sysop unpacks: the two programs, each with its version resource and its
// manifest, the guide and the file description, in the forms Windows and boards read.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tolvy::testing {
namespace {

// Checks the contents of an unpacked release directory from the outside, without running the
// programs in it. The text files are read as raw bytes and cut into lines by a helper that also
// checks their form, so a test that asks for lines checks the line ends too. The programs are
// inspected through their embedded resources. The resource helpers return an empty string on
// failure, which then fails the caller's comparison or search.
const std::string kUnpacked = TOLVY_UNPACKED_DIR;

// Binary mode keeps each CR LF as two bytes; text mode would turn it into a lone LF and dosLines
// would find no line end. A file that cannot be opened gives an empty string.
std::string bytesOf(const std::string& name) {
  std::ifstream in(std::filesystem::path(kUnpacked) / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// An absolute path makes LoadLibraryExW open this very file rather than search for the name.
std::wstring fullPath(const std::string& name) {
  return std::filesystem::absolute(std::filesystem::path(kUnpacked) / name).wstring();
}

// Each line, with the check that it ends in CR LF and holds 7-bit printable text alone.
std::vector<std::string> dosLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "no CR LF after line " << lines.size() + 1;
    // Text after the last CR LF is reported but not returned, so callers see only complete lines.
    if (end == std::string::npos) break;
    const std::string line = bytes.substr(start, end - start);
    // A stray CR, LF or tab fails as below 0x20. Bytes from 0x80 up fail whether char is signed or
    // not: they are either negative or above 0x7E.
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        << "line " << lines.size() + 1 << ": " << line;
    lines.push_back(line);
    // For "ab\r\ncd\r\n", start goes 0, 4, 8 and the loop ends, so a final CR LF adds no empty
    // line.
    start = end + 2;
  }
  return lines;
}

TEST(WindowsZip, HoldsTheThreeProgramsTheGuideAndTheFileDescription) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kUnpacked)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified. In byte order capitals come first, and '-' before '.', so
  // tolvy.exe is last.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FILE_ID.DIZ", "README.TXT", "tolvy-door.exe",
                                             "tolvy-ledger.exe", "tolvy.exe"}));
}

// The file-description convention of boards' file areas: at most 10 lines of 45 characters.
TEST(WindowsZip, TheFileDescriptionFitsTenLinesOfFortyFiveCharacters) {
  const std::vector<std::string> lines = dosLines(bytesOf("FILE_ID.DIZ"));
  // An empty or missing file yields no lines and would otherwise pass.
  EXPECT_GE(lines.size(), 1u);
  EXPECT_LE(lines.size(), 10u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 45u) << line;
}

TEST(WindowsZip, TheGuideIsPlainTextWithDosLineEnds) {
  const std::vector<std::string> lines = dosLines(bytesOf("README.TXT"));
  // Stops the test here, since lines[0] needs a line to exist.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Tolvy 1.0 for Windows");
  // An 80-column console or editor shows every line whole.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
  for (const std::string_view board : {"Mystic", "WWIV", "Synchronet", "EleBBS", "GameSrv"}) {
    // The whole line must equal the name; a mention within a sentence does not count.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line == board; }))
        << "no heading for " << board;
  }
}

std::string versionValue(const std::wstring& program, const wchar_t* name) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
  if (size == 0) return "";
  std::vector<char> data(size);
  if (!::GetFileVersionInfoW(program.c_str(), 0, size, data.data())) return "";
  wchar_t* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!::VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) {
    return "";
  }
  // The length counts the closing null: "1.0" comes back as 4, and 3 characters are kept. Zero is
  // handled apart because the unsigned subtraction would wrap.
  return std::filesystem::path(std::wstring(value, length > 0 ? length - 1 : 0)).string();
}

std::string manifestOf(const std::wstring& program) {
  const HMODULE module = ::LoadLibraryExW(
      program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return "";
  std::string text;
  if (const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const HGLOBAL loaded = ::LoadResource(module, found);
    // Copied with its explicit size before FreeLibrary, which invalidates the pointer.
    text.assign(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module, found));
  }
  ::FreeLibrary(module);
  return text;
}

TEST(WindowsPrograms, CarryAVersionResourceAndAManifestThatAsksForNoElevation) {
  for (const std::string program : {"tolvy.exe", "tolvy-door.exe", "tolvy-ledger.exe"}) {
    SCOPED_TRACE(program);
    const std::wstring path = fullPath(program);
    EXPECT_EQ(versionValue(path, L"ProductName"), "Tolvy");
    EXPECT_EQ(versionValue(path, L"ProductVersion"), "1.0");
    EXPECT_EQ(versionValue(path, L"OriginalFilename"), program);
    const std::string manifest = manifestOf(path);
    // This is a match on the text, so other spacing or attribute order fails as well.
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
              std::string::npos)
        << manifest;
    // Windows 10 and 11.
    EXPECT_NE(manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace tolvy::testing
