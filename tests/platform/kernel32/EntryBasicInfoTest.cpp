#include <windows.h>

#include "MachineFixture.h"

namespace {

using winsim::testing::MachineFixture;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class EntryBasicInfoTest : public MachineFixture {
 protected:
  static HANDLE OpenItself(const char* path, DWORD access) {
    return CreateFileA(path, access, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }
  static BOOL SetAttributes(HANDLE entry, DWORD attributes) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes;
    return SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic);
  }
  static BOOL MarkForDeletion(HANDLE entry) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition);
  }
};

// A read-only file refuses its deletion by handle until the handle clears the attribute; 0
// leaves the attributes as they are, and a handle without FILE_WRITE_ATTRIBUTES changes none.
TEST_F(EntryBasicInfoTest, TheAttributesOfAnOpenedEntryAreSetByItsHandle) {
  machine_.WriteFile("C:\\Suite\\locked.txt", "x");
  ASSERT_TRUE(
      SetFileAttributesA("C:\\Suite\\locked.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

  const HANDLE reader = OpenItself("C:\\Suite\\locked.txt", DELETE);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(SetAttributes(reader, FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(reader);

  const HANDLE file = OpenItself("C:\\Suite\\locked.txt", DELETE | FILE_WRITE_ATTRIBUTES);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(MarkForDeletion(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(SetAttributes(file, 0));
  EXPECT_EQ(GetFileAttributesA("C:\\Suite\\locked.txt"),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(SetAttributes(file, FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesA("C:\\Suite\\locked.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(MarkForDeletion(file));
  CloseHandle(file);
  EXPECT_FALSE(machine_.FileExists("C:\\Suite\\locked.txt"));
}

}  // namespace
