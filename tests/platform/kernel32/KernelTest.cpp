/*
 * Checks text conversion between code pages, system message texts, the last error, the program's
 * own path, text-mode files and message boxes. Tests that need no files or facts are plain TESTs,
 * and the others run on the fixture's machine through KernelTest. The message box tests call
 * MessageBoxA and then read back from the journal what was asked and answered.
 */
#include <cstring>
#include <string>
#include <thread>

#include <windows.h>
#include <wincrt.h>

#include "MachineFixture.h"
#include "winsim/Journal.h"
#include "winsim/MessageBoxes.h"

namespace {

using winsim::testing::MachineFixture;

TEST(CodePageTest, AnsiTextRoundTripsThroughWideCharacters) {
  const char ansi[] = "\x80 caf\xE9 \x9F";  // euro sign, e-acute, Y-diaeresis
  wchar_t wide[16];
  const int count = MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 16);
  ASSERT_EQ(count, 9);  // eight characters and the NUL
  // Code page 1252 departs from Latin-1 between 0x80 and 0x9F, so 0x80 and 0x9F need a table,
  // while 0xE9 keeps its value.
  EXPECT_EQ(wide[0], 0x20AC);
  EXPECT_EQ(wide[5], 0x00E9);
  EXPECT_EQ(wide[7], 0x0178);

  char back[16];
  // Starts as TRUE so that FALSE below shows that the call has written it.
  BOOL usedDefault = TRUE;
  EXPECT_EQ(WideCharToMultiByte(1252, 0, wide, -1, back, 16, nullptr, &usedDefault), 9);
  EXPECT_STREQ(back, ansi);
  EXPECT_FALSE(usedDefault);
}

TEST(CodePageTest, UnmappableCharactersBecomeQuestionMarks) {
  const wchar_t wide[] = {L'a', 0x4E2D, 0x0416, L'b', 0};
  char out[8];
  BOOL usedDefault = FALSE;
  // Neither 0x4E2D nor 0x0416 exists in the ANSI code page; each gives one question mark, so four
  // characters and the NUL make 5.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, out, 8, nullptr, &usedDefault), 5);
  EXPECT_STREQ(out, "a??b");
  EXPECT_TRUE(usedDefault);
}

TEST(CodePageTest, SizeQueriesAndShortBuffers) {
  // A size of 0 asks for the room needed. Length -1 counts the NUL too, giving 4, while an
  // explicit 3 gives 3.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 0), 3);
  wchar_t small[2];
  // Cleared first, so that an error left by an earlier call cannot satisfy the check.
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, small, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // The two bytes are one character in UTF-8; with the NUL that makes 2.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA9", -1, nullptr, 0), 2);
}

TEST(FormatMessageTest, SystemTextsEndInCarriageReturnLineFeed) {
  char* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer, hence the
  // cast. The call allocates the text, and the caller has to release it with LocalFree, which
  // returns null on success.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "The system cannot find the file specified.\r\n");
  EXPECT_EQ(length, strlen(text));
  EXPECT_EQ(LocalFree(text), nullptr);

  char buffer[8];
  // Message 5 is the text of ERROR_ACCESS_DENIED, too long for eight bytes; the result is 0, not a
  // length.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, buffer, sizeof buffer, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, buffer, sizeof buffer,
                           nullptr),
            0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
}

TEST(LastErrorTest, IsKeptPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD seenByOther = 1;
  // The new thread reads before it sets, so it sees its own initial 0. Its ERROR_BUSY must not
  // reach the first thread, which reads after the join.
  std::thread other([&] { seenByOther = GetLastError(); SetLastError(ERROR_BUSY); });
  other.join();
  EXPECT_EQ(seenByOther, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

class KernelTest : public MachineFixture {};

TEST_F(KernelTest, ModuleFileNameIsTheWindowsPathOfTheProgram) {
  char path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::string(path, 2), "Z:");  // the test binary lies outside the machine
  char small[5];
  // A buffer that is too short gets a cut path and the call returns the buffer's size: of five
  // bytes, four hold characters and the last the NUL.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(small), std::string(path, 4));
}

TEST_F(KernelTest, TextModeFilesUseCarriageReturnLineFeed) {
  FILE* out = fopen("C:\\WINDOWS\\Temp\\t.txt", "w");
  ASSERT_NE(out, nullptr);
  fputs("one\ntwo\n", out);
  fclose(out);
  EXPECT_EQ(machine_.ReadFile("C:\\WINDOWS\\Temp\\t.txt"), "one\r\ntwo\r\n");

  // Reading in text mode folds the pair back into a single line feed, whereas the binary read
  // further down shows both bytes. The other spelling of the path opens the same file.
  FILE* in = fopen("c:/windows/temp/T.TXT", "r");
  ASSERT_NE(in, nullptr);
  char line[16];
  ASSERT_NE(fgets(line, sizeof line, in), nullptr);
  EXPECT_STREQ(line, "one\n");
  fclose(in);

  FILE* binary = fopen("C:\\WINDOWS\\Temp\\t.txt", "rb");
  ASSERT_NE(binary, nullptr);
  ASSERT_NE(fgets(line, sizeof line, binary), nullptr);
  EXPECT_STREQ(line, "one\r\n");
  fclose(binary);

  EXPECT_EQ(fopen("C:\\WINDOWS\\Temp\\missing.txt", "r"), nullptr);
  EXPECT_EQ(fopen("Q:\\x.txt", "w"), nullptr);
}

TEST_F(KernelTest, MessageBoxesAreAnsweredAsScriptedAndJournaled) {
  machine_.SetFacts({{"unattended", false}});
  // This entry fits only a box whose text contains "second". The first box passes it over, and it
  // stays queued for the next one.
  winsim::QueueMessageBoxAnswer("yes", "second");
  winsim::QueueMessageBoxAnswer("no");
  // The first box takes the first entry whose match fits: the unmatched one.
  EXPECT_EQ(MessageBoxA(nullptr, "first box", "Title", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "the second box", "Title", MB_YESNO), IDYES);
  // Nothing left and no display: the default button.
  EXPECT_EQ(MessageBoxA(nullptr, "third", "Title", MB_YESNO | MB_DEFBUTTON2), IDNO);

  const auto boxes = winsim::JournalEntries("MessageBox");
  // Ends the test if an entry is missing, before the list is indexed below.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0]["text"], "first box");
  EXPECT_EQ(boxes[0]["caption"], "Title");
  EXPECT_EQ(boxes[0]["type"], MB_YESNO | MB_DEFBUTTON2);
  EXPECT_EQ(boxes[1]["answer"], IDYES);
}

TEST_F(KernelTest, UnattendedMachinesTakeTheDefaultButton) {
  EXPECT_EQ(MessageBoxA(nullptr, "q", "t", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "q", "t", MB_OK | MB_ICONEXCLAMATION), IDOK);
  // Texts in the ANSI code page reach the journal as UTF-8.
  MessageBoxA(nullptr, "M\xFC" "ller", "t", MB_OK);
  // Byte 0xFC is U+00FC in the ANSI code page, which UTF-8 writes as C3 BC. back() is the box
  // shown last.
  EXPECT_EQ(winsim::JournalEntries("MessageBox").back()["text"], "M\xC3\xBCller");
}

}  // namespace
