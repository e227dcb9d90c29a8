/*
 * Checks version resources by writing them with WriteVersionResource and reading them back through
 * the Windows version functions. ReadBlock fetches a file's whole block and Text looks up one
 * string in it. The tests cover a full round trip, replacing a resource, files that have none, and
 * a block cut short by a small buffer.
 */
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "MachineFixture.h"
#include "winsim/Versions.h"

namespace {

using winsim::testing::MachineFixture;

class VersionsTest : public MachineFixture {
 protected:
  // The version block of a file, read as a caller does: the size first, then the block.
  std::vector<char> ReadBlock(const char* path) {
    // Starts at 1, so the check below shows that the size call sets it to 0.
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    EXPECT_EQ(handle, 0u);
    if (size == 0) return {};
    // One byte more than asked for: a buffer larger than the block must be accepted as well.
    std::vector<char> block(size + 1);
    EXPECT_TRUE(GetFileVersionInfoA(path, 0, size + 1, block.data()));
    return block;
  }

  // The length counts the closing NUL, so one is taken off; a length of 0 is handled apart because
  // the unsigned subtraction would wrap. A missing string gives "(none)", which keeps it distinct
  // from an empty one.
  static std::string Text(const std::vector<char>& block, const char* query) {
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), query, &value, &length)) return "(none)";
    return std::string(static_cast<const char*>(value), length ? length - 1 : 0);
  }
};

TEST_F(VersionsTest, ResourceRoundTripsThroughTheVersionFunctions) {
  machine_.WriteFile("C:\\WINDOWS\\system32\\spool\\acmeui.dll", "program bytes");
  winsim::VersionFields fields;
  fields.fileVersion = {{6, 1, 7600, 16385}};
  fields.productVersion = {{6, 1, 0, 0}};
  fields.strings = {{"FileVersion", "6, 1, 7600, 16385"}, {"CompanyName", "Acme Printing"}};
  ASSERT_TRUE(winsim::WriteVersionResource("C:\\WINDOWS\\system32\\spool\\acmeui.dll", fields));

  // The path is spelled in another case than the one written, as file names on Windows ignore
  // case.
  const std::vector<char> block = ReadBlock("c:\\windows\\SYSTEM32\\spool\\ACMEUI.DLL");
  ASSERT_FALSE(block.empty());

  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  // Copied out because the value lies inside a plain char buffer, where its type and alignment
  // can't be relied on.
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE));
  // Each DWORD packs two parts, the first in the high word: 6 and 1 give 0x00060001, and 7600 and
  // 16385 fill the second one.
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00060001u);
  EXPECT_EQ(fixed.dwFileVersionLS, (7600u << 16) | 16385u);
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00060001u);

  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  DWORD translation = 0;
  std::memcpy(&translation, value, 4);
  // No translation was set in the fields, so this is the default: language 0x0409 and code page
  // 0x04B0, 1200. Joined as hex digits they name the string table 040904b0 used below.
  EXPECT_EQ(LOWORD(translation), 0x0409);
  EXPECT_EQ(HIWORD(translation), 0x04B0);

  EXPECT_EQ(Text(block, "\\StringFileInfo\\040904b0\\FileVersion"), "6, 1, 7600, 16385");
  EXPECT_EQ(Text(block, "\\stringfileinfo\\040904B0\\companyname"), "Acme Printing");
  EXPECT_EQ(Text(block, "\\StringFileInfo\\040904b0\\ProductName"), "(none)");
  // A translation that the file lacks finds nothing; there is no fallback to the one it has.
  EXPECT_EQ(Text(block, "\\StringFileInfo\\040704e4\\FileVersion"), "(none)");
  // The program bytes are still there in front of the resource.
  EXPECT_EQ(machine_.ReadFile("C:\\WINDOWS\\system32\\spool\\acmeui.dll").substr(0, 13),
            "program bytes");
}

TEST_F(VersionsTest, RewritingReplacesTheResource) {
  winsim::VersionFields fields;
  fields.translations = {{0x0407, 0x04E4}};
  fields.strings = {{"FileVersion", "1.0"}};
  ASSERT_TRUE(winsim::WriteVersionResource("C:\\Data\\drv.dll", fields));
  const size_t firstSize = machine_.ReadFile("C:\\Data\\drv.dll").size();
  fields.strings = {{"FileVersion", "2.5"}};
  // The second write goes by the host's path and the first by the Windows path; both must reach
  // the same file.
  ASSERT_TRUE(winsim::WriteVersionResource(machine_.Host("C:\\Data\\drv.dll"), fields));
  // "1.0" and "2.5" are equally long, so an unchanged size shows that the old resource was
  // replaced and not followed by a second one.
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\drv.dll").size(), firstSize);
  EXPECT_EQ(Text(ReadBlock("C:\\Data\\drv.dll"), "\\StringFileInfo\\040704e4\\FileVersion"), "2.5");
}

TEST_F(VersionsTest, FilesWithoutAResource) {
  // The text holds the resource's name, which alone must not pass for a resource.
  machine_.WriteFile("C:\\Data\\plain.txt", "VS_VERSION_INFO is only text here");
  DWORD handle = 0;
  EXPECT_EQ(GetFileVersionInfoSizeA("C:\\Data\\plain.txt", &handle), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(GetFileVersionInfoSizeA("C:\\Data\\missing.dll", &handle), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  char buffer[64];
  EXPECT_FALSE(GetFileVersionInfoA("C:\\Data\\plain.txt", 0, sizeof buffer, buffer));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

TEST_F(VersionsTest, AShortBufferNeverLetsAQueryReadPastIt) {
  winsim::VersionFields fields;
  // The 200 characters make the block longer than the 120 bytes fetched below, so part of it is
  // cut off.
  fields.strings = {{"FileVersion", "3.0"}, {"Comments", std::string(200, 'c')}};
  ASSERT_TRUE(winsim::WriteVersionResource("C:\\Data\\v.dll", fields));
  const DWORD size = GetFileVersionInfoSizeA("C:\\Data\\v.dll", nullptr);
  ASSERT_GT(size, 120u);
  std::vector<char> block(120);
  ASSERT_TRUE(GetFileVersionInfoA("C:\\Data\\v.dll", 0, 120, block.data()));
  LPVOID value = nullptr;
  UINT length = 0;
  EXPECT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
  // VerQueryValueA is given no buffer length, so an entry beyond the cut must be reported as
  // missing and not read from the memory behind it. The root value at the front still fits.
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
}

}  // namespace
