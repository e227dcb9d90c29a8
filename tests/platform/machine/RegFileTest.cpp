/*
 * Checks how the text of a .reg file becomes registry content on the simulated machine. Each test
 * builds such a text in memory, passes it through Import to winsim::ImportRegistryFile, and reads
 * the result back with the registry helpers, or compares the error message. Both the version 5.00
 * format and the older REGEDIT4 format are covered, and a file counts as a whole: it is imported
 * completely or not at all.
 */
#include <string>

#include <windows.h>

#include "MachineFixture.h"
#include "WindowsSetup.h"
#include "winsim/Machine.h"
#include "winsim/SystemFacts.h"

namespace {

using winsim::testing::MachineFixture;
using namespace winsim::testing;

const char kHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";
const char kKey[] = "SOFTWARE\\Vendor";

class RegFileTest : public MachineFixture {
 protected:
  // The reason is collected even if the caller does not ask for it. A caller's error string is
  // overwritten on success too, so it never keeps the text of an earlier import.
  bool Import(const std::string& text, std::string* error = nullptr) {
    std::string reason;
    const bool imported = winsim::ImportRegistryFile(machine_.Root(), text, &reason);
    if (error) *error = reason;
    return imported;
  }
};

TEST_F(RegFileTest, ValuesOfEverySyntaxKeepTheirBytes) {
  // Version 5.00 writes hex(2) and hex(7) as UTF-16, low byte first, while the registry helper
  // returns code page bytes: 25,00,41,00,e9,00,00,00 becomes the four bytes %, A, e9 and NUL. A
  // dword is stored low byte first, so 0000002a gives 2a 00 00 00. The Bytes case also carries a
  // backslash that continues the data on the next line.
  const struct {
    const char* line;
    // An empty name is the key's default value, written as @ in the file.
    const char* name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {R"("Text"="a \"quoted\" C:\\path")", "Text", REG_SZ, RegistryText("a \"quoted\" C:\\path")},
      {R"(@="default")", "", REG_SZ, std::string("default\0", 8)},
      {R"("Empty"="")", "Empty", REG_SZ, std::string("\0", 1)},
      {"\"Number\"=dword:0000002a", "Number", REG_DWORD, std::string("\x2a\0\0\0", 4)},
      {"\"Bytes\"=hex:01,ff,\\\r\n  10", "Bytes", REG_BINARY, "\x01\xff\x10"},
      {"\"Nothing\"=hex(0):", "Nothing", REG_NONE, ""},
      {"\"Path\"=hex(2):25,00,41,00,e9,00,00,00", "Path", REG_EXPAND_SZ,
       std::string("%A\xe9\0", 4)},
      {"\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00", "List", REG_MULTI_SZ,
       std::string("a\0b\0\0", 5)},
      {"\"Big\"=hex(b):01,00,00,00,00,00,00,00", "Big", REG_QWORD,
       std::string("\x01\0\0\0\0\0\0\0", 8)},
  };
  std::string text = kHeader;
  text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n";
  for (const auto& c : cases) text += std::string(c.line) + "\r\n";
  std::string error;
  ASSERT_TRUE(Import(text, &error)) << error;
  for (const auto& c : cases) {
    // The start value is no registry type. This matters for "Nothing", whose empty bytes look the
    // same as a missing value; its type REG_NONE tells the two apart.
    DWORD type = 0xFFFF;
    EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, c.name, &type), c.bytes) << c.line;
    EXPECT_EQ(type, c.type) << c.line;
  }
  // The older format keeps texts in the code page.
  ASSERT_TRUE(
      Import("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\n"
             "\"Path\"=hex(2):25,41,e9,00\n",
             &error))
      << error;
  // The four bytes 25,41,e9,00 now stand for themselves. Read as UTF-16 they would make two
  // characters and a different value.
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, "Path"), std::string("%A\xe9\0", 4));
}

TEST_F(RegFileTest, KeysAndValuesCanBeDeletedAndRootsNamedInFull) {
  // The value sits in a subkey, so deleting Old has to take everything below it along.
  WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Old\\Child", "v", "x");
  WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "Gone", "x");
  WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "Kept", "x");
  std::string error;
  ASSERT_TRUE(Import(std::string(kHeader) + "; comments and blank lines are skipped\r\n"
                                            "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Old]\r\n"
                                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n"
                                            "\"Gone\"=-\r\n"
                                            "[HKEY_CURRENT_USER\\Environment]\r\n"
                                            "\"TEMP\"=\"C:\\\\Temp\"\r\n"
                                            "[HKEY_CLASSES_ROOT\\.cvn]\r\n"
                                            "@=\"CvnFile\"\r\n",
                     &error))
      << error;
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Old"));
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, "Gone"), "");
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, "Kept"), RegistryText("x"));
  // HKEY_CURRENT_USER is a view of the user's key under HKEY_USERS, and HKEY_CLASSES_ROOT is
  // written to SOFTWARE\Classes of the local machine. The doubled backslash in the file's text is
  // an escape and arrives as one.
  EXPECT_EQ(RegistryValueBytes(HKEY_USERS, std::string(winsim::kUserSid) + "\\Environment", "TEMP"),
            RegistryText("C:\\Temp"));
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.cvn", ""),
            RegistryText("CvnFile"));
}

TEST_F(RegFileTest, AFileWithAFaultImportsNothingAndNamesTheLine) {
  // The hex type with 15 digits does not fit the 32 bits of a registry type and has to be refused
  // rather than cut off.
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\n", "line 1: not a registry file"},
      {std::string(kHeader) + "\"Early\"=\"x\"\r\n", "line 3: a value outside a key"},
      {std::string(kHeader) + "[HKEY_NOWHERE\\X]\r\n", "line 3: unknown root key"},
      {std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n\"A\"=\"x\"\r\n"
                              "\"B\"=dword:xyz\r\n",
       "line 5: data not understood"},
      {std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n\"A\" \"x\"\r\n",
       "line 4: \"=\" expected"},
      {std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n"
                              "\"A\"=hex(123456789abcdef):00\r\n",
       "line 4: data not understood"},
      {std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\r\n",
       "line 3: a key line ends with"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Import(c.text, &error)) << c.text;
    // rfind with position 0 matches at the start only, so the expected text may be just the
    // beginning of the message.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kKey));
}

}  // namespace
