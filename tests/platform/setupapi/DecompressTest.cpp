/*
 * Checks how setupapi reports a source file's compression and expands it, for an SZDD file, an
 * MSZIP cabinet and a plain file. Content makes predictable bytes, the helpers pack them, and the
 * simulated machine stores the result for the API calls to work on by path. What the calls report
 * or write is then compared with the unpacked bytes. The last test switches the Windows family and
 * looks only at which functions the library exports.
 */
#include <string>

#include <windows.h>

#include "MachineFixture.h"
#include "PackedFiles.h"
#include "WindowsSetup.h"

namespace {

using namespace winsim::testing;

class DecompressTest : public MachineFixture {
 protected:
  // The letters step by 31 % 26 = 5 and shift by one more after each 97 bytes, so index 0 gives
  // 'a', 1 gives 'f' and 97 gives 's'. The shift keeps the text from repeating every 26 bytes, so
  // a misplaced block shows up in a comparison.
  static std::string Content(size_t size) {
    std::string content;
    for (size_t i = 0; i < size; ++i) content += static_cast<char>('a' + (i * 31 + i / 97) % 26);
    return content;
  }
};

TEST_F(DecompressTest, CompressionInfoTellsTheKindAndSizes) {
  const std::string content = Content(40000);
  machine_.WriteFile("C:\\Src\\a.dl_", SzddFile(content, 'L'));
  machine_.WriteFile("C:\\Src\\b.dl_", MsZipCabinet("b.dll", content));
  machine_.WriteFile("C:\\Src\\c.dll", content);
  const struct {
    const char* path;
    UINT type;
    DWORD targetSize;
  } cases[] = {
      {"C:\\Src\\a.dl_", FILE_COMPRESSION_WINLZA, 40000},
      {"C:\\Src\\b.dl_", FILE_COMPRESSION_MSZIP, 40000},
      {"C:\\Src\\c.dll", FILE_COMPRESSION_NONE, 40000},
  };
  for (const auto& c : cases) {
    DWORD required = 0, sourceSize = 0, targetSize = 0;
    // 99 is none of the expected kinds, so a call that leaves the type unset fails the comparison
    // below.
    UINT type = 99;
    ASSERT_TRUE(SetupGetFileCompressionInfoExA(c.path, nullptr, 0, &required, &sourceSize,
                                               &targetSize, &type))
        << c.path;
    EXPECT_EQ(type, c.type) << c.path;
    EXPECT_EQ(targetSize, c.targetSize) << c.path;
    EXPECT_EQ(sourceSize, machine_.ReadFile(c.path).size()) << c.path;
    // With no buffer the call still succeeds and reports the space for the path and its NUL: 12
    // characters give 13.
    EXPECT_EQ(required, std::string(c.path).size() + 1);

    LPSTR actual = nullptr;
    type = 99;
    // The older form returns the error code itself and allocates the path, which the caller must
    // release with LocalFree.
    EXPECT_EQ(SetupGetFileCompressionInfoA(c.path, &actual, &sourceSize, &targetSize, &type),
              static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(type, c.type);
    ASSERT_NE(actual, nullptr);
    EXPECT_STREQ(actual, c.path);
    LocalFree(actual);
  }

  DWORD required = 0, sourceSize = 0, targetSize = 0;
  UINT type = 0;
  char small[4];
  EXPECT_FALSE(SetupGetFileCompressionInfoExA("C:\\Src\\a.dl_", small, sizeof small, &required,
                                              &sourceSize, &targetSize, &type));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_FALSE(SetupGetFileCompressionInfoExA("C:\\Src\\none.dl_", nullptr, 0, &required,
                                              &sourceSize, &targetSize, &type));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(DecompressTest, DecompressOrCopyWritesTheExpandedFile) {
  const std::string content = Content(70000);  // three MSZIP blocks
  machine_.WriteFile("C:\\Src\\a.dl_", SzddFile(content, 'L'));
  machine_.WriteFile("C:\\Src\\b.dl_", MsZipCabinet("b.dll", content));
  machine_.WriteFile("C:\\Src\\c.dll", content);
  for (const char* source : {"C:\\Src\\a.dl_", "C:\\Src\\b.dl_", "C:\\Src\\c.dll"}) {
    // Written anew for each source; otherwise a call that did nothing would pass on the previous
    // round's content.
    machine_.WriteFile("C:\\Out\\target.dll", "old");
    EXPECT_EQ(SetupDecompressOrCopyFileA(source, "C:\\Out\\target.dll", nullptr),
              static_cast<DWORD>(NO_ERROR))
        << source;
    EXPECT_EQ(machine_.ReadFile("C:\\Out\\target.dll"), content) << source;
  }
}

TEST_F(DecompressTest, ADamagedSourceLeavesTheTargetAsItWas) {
  std::string cabinet = MsZipCabinet("b.dll", Content(5000));
  // Cutting the last 40 bytes damages the compressed data at its end, so the error can surface
  // after expansion has begun.
  cabinet.resize(cabinet.size() - 40);
  machine_.WriteFile("C:\\Src\\b.dl_", cabinet);
  machine_.WriteFile("C:\\Out\\target.dll", "old");
  UINT type = FILE_COMPRESSION_MSZIP;
  EXPECT_EQ(SetupDecompressOrCopyFileA("C:\\Src\\b.dl_", "C:\\Out\\target.dll", &type),
            static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(machine_.ReadFile("C:\\Out\\target.dll"), "old");
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA("C:\\Out\\*.*", &found);
  std::string names;
  do {
    names += std::string(found.cFileName) + ";";
  } while (FindNextFileA(search, &found));
  FindClose(search);
  // The full listing also proves that no half-written temporary file stays beside the target.
  EXPECT_EQ(names, ".;..;target.dll;");
}

TEST_F(DecompressTest, TheExFormComesWithWindows2000) {
  for (const auto& family : {"NT4", "98", "2000"}) {
    SetWindows(machine_, family);
    HMODULE setupApi = LoadLibraryA("setupapi.dll");
    ASSERT_NE(setupApi, nullptr);
    // The family is a char pointer, so it is made a string to compare the text and not the
    // address.
    EXPECT_EQ(GetProcAddress(setupApi, "SetupGetFileCompressionInfoExA") != nullptr,
              std::string(family) == "2000")
        << family;
    EXPECT_NE(GetProcAddress(setupApi, "SetupGetFileCompressionInfoA"), nullptr);
    EXPECT_NE(GetProcAddress(setupApi, "SetupDecompressOrCopyFileA"), nullptr);
  }
}

}  // namespace
