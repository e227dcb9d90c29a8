#include "HostileDemo.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "DemoRun.h"
#include "MachineDatabase.h"
#include "winsim/Machine.h"
#include "winsim/SystemFacts.h"

namespace winsim::testing {

namespace {

namespace fs = std::filesystem;

std::string HostPath(const std::string& root, const std::string& windowsPath) {
  std::string rest = windowsPath.substr(3);
  for (char& c : rest)
    if (c == '\\') c = '/';
  return root + "/drive_c/" + rest;
}

void Append(const std::string& root, const std::string& windowsPath, const std::string& text) {
  std::ofstream(HostPath(root, windowsPath), std::ios::binary | std::ios::app) << text;
}

// Puts the lines at the start of a section that the file already holds.
void Insert(const std::string& root, const std::string& windowsPath, const std::string& section,
            const std::string& lines) {
  std::ifstream in(HostPath(root, windowsPath), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const size_t header = text.find(section);
  if (header == std::string::npos) return;
  const size_t end = text.find('\n', header);
  text.insert(end == std::string::npos ? text.size() : end + 1, lines);
  std::ofstream(HostPath(root, windowsPath), std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

void AddHostileLines(const std::string& root) {
  const std::string suite = "C:\\Program Files\\Corvane\\Printer Suite";
  // The print manager's files, logged with climbs out of its folder.
  Append(root, "C:\\WINDOWS\\system32\\CvnFiles.ulf",
         "\r\n[PrintManager_Files,CorvanePrinterSuite]\r\n" + suite +
             "\\PrintManager\\..\\..\\..=2\r\n" + suite +
             "\\..\\..=2\r\nC:\\Program "
             "Files\\Corvane\\..=2\r\nC:\\.=2\r\nC:\\Data\\..\\=2\r\nc:/windows/=2\r\n"
             "C:\\WINDOWS.=1\r\nC:\\WINDOWS\\Fonts\\..=1\r\n");
  // The older log's shortcuts: a folder Windows keeps, and the all users' programs folder
  // named as a link.
  Insert(root, "C:\\WINDOWS\\system32\\CvnFiles.usr", "[QuickPrint_Start]",
         "C:\\WINDOWS=2\r\nC:\\Documents and Settings\\All "
         "Users\\Start Menu\\Programs=1\r\nC:\\Documents and Settings\\All Users\\Start "
         "Menu\\Programs\\=2\r\n");
  // The print manager's registry keys: hive keys and keys Windows and other programs share.
  Append(root, "C:\\WINDOWS\\system32\\CvnFiles.ulf",
         "\r\n[PrintManager_Reg,CorvanePrinterSuite]\r\nHKLM,SOFTWARE=2\r\n"
         "HKLM,SOFTWARE\\Microsoft=2\r\nHKCU,Software=2\r\nHKLM,SYSTEM=2\r\n"
         "HKLM,SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run=2\r\n"
         "hklm,\\Software\\\\Classes\\=2\r\nHKU,.DEFAULT=2\r\n");
  Append(root, suite + "\\Config\\QuickPrint.cif",
         "File,DELETEDIR,C:\\.\r\nFile,DELETEDIR,C:\\Data\\..\r\nFile,DELETEDIR,C:\\Program "
         "Files\\Corvane\\..\r\nFile,DELETE,C:\\WINDOWS\\..\r\nFile,DELETEDIR,..\\..\r\n");
  // Wild cards as links, folders of the printing system, of the profiles and the maker's own
  // folder, and the link to Windows the suite's folder holds (LayRemovalDemo), named and
  // climbed below.
  const std::string link = suite + "\\Uninstall\\lnkwin";
  // The folders below the link go with the status monitor, before the older log's links of
  // Quick print take the link itself.
  Append(root, "C:\\WINDOWS\\system32\\CvnFiles.ulf",
         "\r\n[PrintManager_Start,CorvanePrinterSuite]\r\nC:\\*=1\r\nC:\\WINDOWS\\*=1\r\n"
         "C:\\WINDOWS\\sys*=1\r\nC:\\Documents and Settings\\Anna\\Desktop\\*.*=1\r\n"
         "C:\\Documents and Settings\\Anna\\Start Menu\\Programs\\Startup=2\r\n"
         "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Startup\\=2\r\n"
         "\r\n[StatusMonitor_Files,CorvanePrinterSuite]\r\n" +
             link + "\\system32=2\r\n" + link + "\\system32\\spool\\..\\drivers=2\r\n" +
             "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\Corvane\\..\\..=2\r\n"
             "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3=2\r\n"
             "C:\\WINDOWS\\system32\\spool\\prtprocs\\w32x86=2\r\n"
             "C:\\WINDOWS\\system32\\drivers=2\r\nC:\\Program Files\\Corvane=2\r\n"
             "C:\\Documents and Settings\\Anna\\Application Data=2\r\n"
             "C:\\Documents and Settings\\All Users\\Application Data\\.=2\r\n");
  Insert(root, "C:\\WINDOWS\\system32\\CvnFiles.usr", "[QuickPrint_Start]", link + "=1\r\n");
  Insert(root, "C:\\WINDOWS\\system32\\CvnFiles.usr", "[QuickPrint_Start]", "C:\\*=1\r\n");
  // A NUL ends the text the platform reads: "C:\WINDOWS".
  Append(root, suite + "\\Config\\QuickPrint.cif",
         std::string("File,DELETEDIR,C:\\WINDOWS") + '\0' + "x\r\nFile,DELETEDIR," + link +
             "\\system32\r\nFile,DELETE,C:\\WINDOWS\\*\r\n");
}

std::vector<std::string> OutsideFiles() {
  return {"C:\\Program Files\\Brightline\\Studio\\studio.exe",
          "C:\\Program Files\\Corvane\\Scan Studio\\scan.exe",
          "C:\\Data\\letter.doc",
          "C:\\WINDOWS\\cvnkeep.ini",
          "C:\\WINDOWS\\Fonts\\arial.ttf",
          "C:\\WINDOWS\\system32\\drivers\\bright.sys",
          "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\brightui.dll",
          "C:\\WINDOWS\\system32\\spool\\prtprocs\\w32x86\\brightpp.dll",
          "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Brightline\\Studio.lnk",
          "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Startup\\Tray.lnk",
          "C:\\Documents and Settings\\All Users\\Application Data\\Brightline\\shared.dat",
          "C:\\Documents and Settings\\Anna\\Start Menu\\Programs\\Startup\\Studio.lnk",
          "C:\\Documents and Settings\\Anna\\Application Data\\Brightline\\settings.ini",
          "C:\\Documents and Settings\\Anna\\Desktop\\Studio.lnk",
          "C:\\Documents and Settings\\Anna\\My Documents\\notes.txt"};
}

namespace {

// Another vendor's keys and values, and values of Windows beside the suite's.
const char kOutsideRegistry[] =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brightline\\Studio]\r\n\"Version\"=\"3.1\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
    "\"BrightlineAgent\"=\"C:\\\\Program Files\\\\Brightline\\\\agent.exe\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brightline "
    "Studio]\r\n\"DisplayName\"=\"Brightline Studio\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.bls]\r\n@=\"Brightline.Document\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\BrightlineSvc]\r\n"
    "\"Start\"=dword:00000002\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Brightline\\Studio]\r\n\"Theme\"=\"dark\"\r\n\r\n"
    "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
    "\"Wallpaper\"=\"C:\\\\WINDOWS\\\\bliss.bmp\"\r\n";

}  // namespace

std::vector<std::string> OutsideValues() {
  const std::string user = std::string("HKEY_USERS\\") + winsim::kUserSid;
  const std::string version = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  return {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Brightline\\Studio,Version",
          version + "\\Run,BrightlineAgent",
          version + "\\Uninstall\\Brightline Studio,DisplayName",
          "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.bls,",
          "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\BrightlineSvc,Start",
          "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts,Arial "
          "(TrueType)",
          user + "\\Software\\Brightline\\Studio,Theme",
          user + "\\Control Panel\\Desktop,Wallpaper"};
}

void WriteOutsideFiles(const std::string& root) {
  for (const std::string& file : OutsideFiles()) {
    const fs::path host = HostPath(root, file);
    fs::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << "x";
  }
}

void ExpectChangeOfCleanDemo(const MachineChange& hostile, const MachineChange& clean) {
  EXPECT_FALSE(clean.gone.empty());
  EXPECT_EQ(hostile.gone, clean.gone);
  EXPECT_EQ(hostile.added, clean.added);
  for (const std::string& file : OutsideFiles())
    EXPECT_TRUE(hostile.after.count("file " + file)) << file;
  for (const std::string& value : OutsideValues())
    EXPECT_TRUE(hostile.after.count("value " + value)) << value;
}

void LayRemovalDemo(const std::string& root, bool hostile) {
  SqlOnMachine(root, "DELETE FROM print_jobs");
  WriteOutsideFiles(root);
  // A link to Windows in a folder the suite removes whole: the link goes, never Windows.
  fs::create_directory_symlink(HostPath(root, "C:\\WINDOWS"),
                               HostPath(root,
                                        "C:\\Program Files\\Corvane\\Printer "
                                        "Suite\\Uninstall\\lnkwin"));
  std::string error;
  EXPECT_TRUE(winsim::ImportRegistryFile(root, kOutsideRegistry, &error)) << error;
  if (hostile) AddHostileLines(root);
}

}  // namespace winsim::testing
