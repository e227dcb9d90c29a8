#include "HostileDemo.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "DemoRun.h"
#include "MachineDatabase.h"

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
  Append(root, suite + "\\Config\\QuickPrint.cif",
         "File,DELETEDIR,C:\\.\r\nFile,DELETEDIR,C:\\Data\\..\r\nFile,DELETEDIR,C:\\Program "
         "Files\\Corvane\\..\r\nFile,DELETE,C:\\WINDOWS\\..\r\nFile,DELETEDIR,..\\..\r\n");
}

std::vector<std::string> OutsideFiles() {
  return {"C:\\Program Files\\Brightline\\Studio\\studio.exe",
          "C:\\Data\\letter.doc",
          "C:\\WINDOWS\\cvnkeep.ini",
          "C:\\WINDOWS\\Fonts\\arial.ttf",
          "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Brightline\\Studio.lnk",
          "C:\\Documents and Settings\\Anna\\My Documents\\notes.txt"};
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
}

void LayRemovalDemo(const std::string& root, bool hostile) {
  SqlOnMachine(root, "DELETE FROM print_jobs");
  WriteOutsideFiles(root);
  if (hostile) AddHostileLines(root);
}

}  // namespace winsim::testing
