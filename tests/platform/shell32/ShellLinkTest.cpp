/*
 * Checks shell link objects and the link files they save, then the shell's file delete and change
 * notices. A Link drives one COM object through two interfaces: fields are set and read through
 * one, and files are loaded and saved through the other. The file tests write links by hand, byte
 * by byte, to fix which contents Load takes and that a refused file changes nothing. COM is set up
 * before each test and taken down after it, so a Link has to live inside the test body.
 */
#include <string>

#include <windows.h>

#include "MachineFixture.h"
#include "winsim/Failures.h"
#include "winsim/Journal.h"

namespace {

using namespace winsim::testing;

class ShellLinkTest : public MachineFixture {
 protected:
  void SetUp() override {
    // S_OK and not S_FALSE: the latter would mean COM was already initialized on this thread, that
    // is, an earlier CoUninitialize is missing.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_TRUE(CreateDirectoryA("C:\\Links", nullptr));
  }
  void TearDown() override { CoUninitialize(); }

  // Each of the two pointers owns one reference to the same object, and the destructor releases
  // both. A copy would release them a second time, so pass a Link by reference.
  struct Link {
    IShellLinkA* shell = nullptr;
    IPersistFile* file = nullptr;
    Link() {
      EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&shell)),
                S_OK);
      EXPECT_EQ(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    }
    ~Link() {
      file->Release();
      shell->Release();
    }
    std::string Path() {
      // The "x" shows up in the result if GetPath succeeds without writing.
      char text[MAX_PATH] = "x";
      EXPECT_EQ(shell->GetPath(text, MAX_PATH, nullptr, 0), S_OK);
      return text;
    }
  };
};

TEST_F(ShellLinkTest, ASavedLinkReadsBack) {
  {
    // The writer is released at the end of this block, so what the second object reads back can
    // come only from the file.
    Link link;
    // S_FALSE means unchanged and S_OK means changed. Both count as success for SUCCEEDED, so the
    // exact values are compared.
    EXPECT_EQ(link.file->IsDirty(), S_FALSE);
    EXPECT_EQ(link.shell->SetPath("C:\\Program Files\\Suite\\setup.exe"), S_OK);
    EXPECT_EQ(link.shell->SetArguments("/remove \"all printers\""), S_OK);
    EXPECT_EQ(link.shell->SetWorkingDirectory("C:\\Program Files\\Suite"), S_OK);
    EXPECT_EQ(link.shell->SetDescription("Removes the suite"), S_OK);
    // The negative index checks that the sign survives saving and loading.
    EXPECT_EQ(link.shell->SetIconLocation("C:\\Program Files\\Suite\\icons.dll", -3), S_OK);
    EXPECT_EQ(link.file->IsDirty(), S_OK);
    EXPECT_EQ(link.file->Save(L"C:\\Links\\Remove.lnk", TRUE), S_OK);
    // Saving with TRUE as the second argument makes the file the current one and clears the dirty
    // state.
    EXPECT_EQ(link.file->IsDirty(), S_FALSE);
  }
  Link read;
  EXPECT_EQ(read.file->Load(L"C:\\Links\\Remove.lnk", 0), S_OK);
  char text[INFOTIPSIZE];
  int icon = 0;
  EXPECT_EQ(read.Path(), "C:\\Program Files\\Suite\\setup.exe");
  // The getters take a count of characters, which sizeof gives here because a char is one byte.
  EXPECT_EQ(read.shell->GetArguments(text, sizeof text), S_OK);
  EXPECT_STREQ(text, "/remove \"all printers\"");
  EXPECT_EQ(read.shell->GetWorkingDirectory(text, sizeof text), S_OK);
  EXPECT_STREQ(text, "C:\\Program Files\\Suite");
  EXPECT_EQ(read.shell->GetDescription(text, sizeof text), S_OK);
  EXPECT_STREQ(text, "Removes the suite");
  EXPECT_EQ(read.shell->GetIconLocation(text, sizeof text, &icon), S_OK);
  EXPECT_STREQ(text, "C:\\Program Files\\Suite\\icons.dll");
  EXPECT_EQ(icon, -3);
  LPOLESTR current = nullptr;
  EXPECT_EQ(read.file->GetCurFile(&current), S_OK);
  EXPECT_EQ(std::wstring(current), L"C:\\Links\\Remove.lnk");
  // GetCurFile allocates the string for the caller, who must free it.
  CoTaskMemFree(current);
}

TEST_F(ShellLinkTest, TextsLongerThanWindowsTakesAreRefused) {
  Link link;
  // The 3 characters of the drive prefix and 256 more make 259, which with the closing NUL just
  // fills MAX_PATH, 260. The next line adds one character and is refused.
  EXPECT_EQ(link.shell->SetPath(("C:\\" + std::string(MAX_PATH - 4, 'p')).c_str()), S_OK);
  EXPECT_EQ(link.shell->SetPath(("C:\\" + std::string(MAX_PATH - 3, 'p')).c_str()), E_INVALIDARG);
  EXPECT_EQ(link.shell->SetDescription(std::string(INFOTIPSIZE - 1, 'd').c_str()), S_OK);
  EXPECT_EQ(link.shell->SetDescription(std::string(INFOTIPSIZE, 'd').c_str()), E_INVALIDARG);
  EXPECT_EQ(link.shell->SetPath(nullptr), E_INVALIDARG);
  // The queued failure is used up by one call, so the same SetArguments works right after it.
  winsim::FailNextCall("IShellLinkA::SetArguments", static_cast<unsigned>(E_FAIL));
  EXPECT_EQ(link.shell->SetArguments("/x"), E_FAIL);
  EXPECT_EQ(link.shell->SetArguments("/x"), S_OK);
}

TEST_F(ShellLinkTest, FilesThatAreNoLinksAreRefused) {
  // Literals with NUL bytes carry their length, since a string built without it would end at the
  // first NUL. The head is an 8-byte mark and the version, 1, in four bytes with the low byte
  // first.
  const std::string head = std::string("WSIMLINK") + std::string("\x01\0\0\0", 4);
  // A field is a 2-byte kind, a 2-byte length and its content. Here kind 1, the path, has length 6
  // for the six characters that follow.
  const std::string target = std::string("\x01\0\x06\0", 4) + "C:\\a.b";
  // Each row breaks one rule of the format. The field past the end claims 0x10, 16 bytes, but only
  // 6 follow; the path too long has 0x0104, 260 characters, one more than SetPath takes.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"another format", std::string("L\0\0\0", 4) + std::string(72, '\0')},
      {"another version", std::string("WSIMLINK") + std::string("\x02\0\0\0", 4) + target},
      {"field past the end", head + std::string("\x01\0\x10\0", 4) + "C:\\a.b"},
      {"cut field header", head + target + std::string("\x02\0", 2)},
      {"field twice", head + target + target},
      {"NUL in a text", head + std::string("\x04\0\x03\0a\0b", 7)},
      {"icon index of 2 bytes", head + std::string("\x06\0\x02\0\x01\0", 6)},
      {"path too long", head + std::string("\x01\0\x04\x01", 4) + std::string(260, 'p')},
  };
  Link link;
  // Load must read the whole file before it changes the link: after each refusal this path is
  // still there, even where a good path field came before the bad part.
  EXPECT_EQ(link.shell->SetPath("C:\\keep.exe"), S_OK);
  for (const auto& c : cases) {
    machine_.WriteFile("C:\\Links\\bad.lnk", c.bytes);
    EXPECT_EQ(link.file->Load(L"C:\\Links\\bad.lnk", 0), E_FAIL) << c.what;
    EXPECT_EQ(link.Path(), "C:\\keep.exe") << c.what;
  }
  // Fields of kinds to come are passed over.
  machine_.WriteFile("C:\\Links\\newer.lnk", head + std::string("\x09\0\x02\0zz", 6) + target);
  // Kind 9 is skipped by its length of 2, and the path field behind it is still found.
  EXPECT_EQ(link.file->Load(L"C:\\Links\\newer.lnk", 0), S_OK);
  EXPECT_EQ(link.Path(), "C:\\a.b");
}

TEST_F(ShellLinkTest, FilesGoThroughTheMachinesPaths) {
  Link link;
  EXPECT_EQ(link.file->Save(L"Z:\\outside.lnk", TRUE), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_EQ(link.file->Load(L"C:\\Links\\missing.lnk", 0),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // A missing folder and a missing file give different codes, so callers can tell them apart.
  EXPECT_EQ(link.file->Save(L"C:\\NoFolder\\a.lnk", TRUE),
            HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
}

TEST_F(ShellLinkTest, FileOperationDeletesFilesAndFoldersWithTheirContent) {
  machine_.WriteFile("C:\\Menu\\Suite\\Tools\\a.lnk", "a");
  machine_.WriteFile("C:\\Menu\\Suite\\b.lnk", "b");
  machine_.WriteFile("C:\\Menu\\single.lnk", "c");
  // Read-only and hidden files inside the folder must not stop the delete.
  ASSERT_TRUE(SetFileAttributesA("C:\\Menu\\Suite\\b.lnk",
                                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  SHFILEOPSTRUCTA operation{};
  operation.wFunc = FO_DELETE;
  // The list holds NUL-terminated paths and ends with an empty one. The written \0 closes the last
  // path and the literal's own NUL closes the list.
  operation.pFrom = "C:\\Menu\\Suite\0C:\\Menu\\single.lnk\0";
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  EXPECT_EQ(SHFileOperationA(&operation), 0);
  EXPECT_EQ(GetFileAttributesA("C:\\Menu\\Suite"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA("C:\\Menu\\single.lnk"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA("C:\\Menu"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

  operation.pFrom = "C:\\Menu\\missing.lnk\0";
  EXPECT_EQ(SHFileOperationA(&operation), ERROR_FILE_NOT_FOUND);
  // The path is still the missing one, yet the answer differs from the line above: the operation
  // is refused before the path matters.
  operation.wFunc = FO_COPY;
  EXPECT_EQ(SHFileOperationA(&operation), ERROR_INVALID_FUNCTION);
}

TEST_F(ShellLinkTest, ChangeNoticesAreJournaled) {
  // SHCNF_PATHA says that the untyped item argument is an ANSI path, which the journal can then
  // record as text.
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, "C:\\Links", nullptr);
  const auto entries = winsim::JournalEntries("SHChangeNotify");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["path"], "C:\\Links");
  EXPECT_EQ(entries[0]["event"], SHCNE_UPDATEDIR);
}

}  // namespace
