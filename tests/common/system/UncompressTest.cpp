/*
 * Exercises Uncompress, which expands files packed in the LZ format of compress.exe or as MSZIP
 * cabinets, on a simulated machine. The fixture's Packed builds the packed bytes, a test writes
 * them to a media folder, and Expand unpacks them into C:\Target and reports the final path. The
 * tests then check the contents and list the target and temporary folders, so that leftovers of
 * the work show up. Version resources in the packed and installed files drive the tests of
 * replacing only older files. The last tests cover the detection of the compression type and the
 * shortening of long paths.
 */
#include <string>

#include <windows.h>

#include "FolderEntries.h"
#include "LoggedMachineFixture.h"
#include "PackedFiles.h"
#include "WindowsSetup.h"
#include "common/system/Uncompress.h"
#include "winsim/Versions.h"

namespace {

using namespace winsim::testing;

enum class Packing { kLz, kMsZip };

class UncompressTest : public LoggedMachineFixture {
 protected:
  // A file of the given version, packed as the suite's media carry it.
  std::string Packed(Packing packing, const std::string& storedName, const std::string& version) {
    // The version resource is written to a file by its path, so the content is first made as a
    // scratch file on the machine, read back as bytes and then deleted.
    const std::string scratch = "C:\\Build\\" + storedName;
    machine_.WriteFile(scratch, "payload of " + storedName + " " + version);
    winsim::VersionFields fields;
    fields.strings = {{"FileVersion", version}};
    EXPECT_TRUE(winsim::WriteVersionResource(scratch, fields));
    const std::string content = machine_.ReadFile(scratch);
    DeleteFileA(scratch.c_str());
    // The LZ format keeps no more of the original name than its last character, while the cabinet
    // holds the whole name. storedName must not be empty, since back() needs a character.
    return packing == Packing::kLz ? SzddFile(content, storedName.back())
                                   : MsZipCabinet(storedName, content);
  }

  // ASSERT_TRUE returns from this helper alone; the calling test runs on, though it is marked as
  // failed.
  void Installed(const std::string& path, const std::string& version) {
    machine_.WriteFile(path, "installed " + version);
    winsim::VersionFields fields;
    fields.strings = {{"FileVersion", version}};
    ASSERT_TRUE(winsim::WriteVersionResource(path, fields));
  }

  // Expands the source into C:\Target; the final path, or "failed".
  std::string Expand(const std::string& source, bool onlyIfNewer = false) {
    // The name "placeholder" never shows in a result, because the expanded file takes its stored
    // name and the destination contributes the folder. An empty result differs from "failed": the
    // call succeeded but put no file in place, as when a newer installed file is kept.
    PathObject finalPath;
    if (!Uncompress::UncompressFile(PathObject(CStdString(source)),
                                    PathObject(CStdString("C:\\Target\\placeholder")), finalPath,
                                    onlyIfNewer))
      return "failed";
    return finalPath.GetFullPath();
  }

  void SetUp() override {
    LoggedMachineFixture::SetUp();
    ASSERT_TRUE(CreateDirectoryA("C:\\Target", nullptr));
  }
};

// The underscore has to follow something: a file called just "_" does not count, nor does a folder
// ending in one when the path has no file name.
TEST(UncompressNameTest, CompressedNamesEndInAnUnderscore) {
  const struct {
    const char* path;
    bool compressed;
  } cases[] = {{"C:\\a\\DRIVER.DL_", true},
               {"C:\\a\\x_", true},
               {"C:\\a\\_", false},
               {"C:\\a\\driver.dll", false},
               {"C:\\a_\\", false}};
  for (const auto& c : cases)
    EXPECT_EQ(Uncompress::IsCompressedName(PathObject(CStdString(c.path))), c.compressed) << c.path;
}

TEST_F(UncompressTest, FilesExpandToTheirStoredNames) {
  const struct {
    Packing packing;
    const char* source;
    const char* storedName;
    const char* expanded;
  } cases[] = {
      {Packing::kLz, "C:\\Media\\DRIVER.DL_", "DRIVER.DLL", "C:\\Target\\DRIVER.DLL"},
      // compress.exe stores the last character upper-cased.
      {Packing::kLz, "C:\\Media\\printer.dl_", "printer.dlL", "C:\\Target\\printer.dll"},
      {Packing::kMsZip, "C:\\Media\\MONITOR.DL_", "monitor.dll", "C:\\Target\\monitor.dll"},
      {Packing::kMsZip, "C:\\Media\\help.hl_", "help.hlp", "C:\\Target\\help.hlp"},
  };
  // For LZ the name comes from the source with its underscore replaced: printer.dl_ with the
  // stored L gives printer.dll, the letter following the case of the source. For a cabinet the
  // stored name counts, so MONITOR.DL_ becomes monitor.dll.
  for (const auto& c : cases) {
    const std::string packed = Packed(c.packing, c.storedName, "1.0.0.1");
    machine_.WriteFile(c.source, packed);
    EXPECT_EQ(Expand(c.source), c.expanded) << c.source;
    // The packed bytes were read after the version resource had been added, so the payload text is
    // searched for and not compared with the whole file.
    EXPECT_NE(machine_.ReadFile(c.expanded).find(std::string("payload of ") + c.storedName),
              std::string::npos)
        << c.source;
    EXPECT_EQ(FolderEntries("C:\\WINDOWS\\Temp"), "") << c.source;
  }
}

TEST_F(UncompressTest, OnlyIfNewerKeepsAnInstalledFileOfAHigherVersion) {
  const struct {
    Packing packing;
    const char* installed;
    bool replaced;
  } cases[] = {
      {Packing::kLz, "2.0.0.0", false},
      {Packing::kLz, "1.0.0.0", true},
      {Packing::kMsZip, "2.0.0.0", false},
      {Packing::kMsZip, "1.0.0.0", true},
  };
  for (const auto& c : cases) {
    machine_.WriteFile("C:\\Media\\driver.dl_", Packed(c.packing, "driver.dll", "1.5.0.0"));
    Installed("C:\\Target\\driver.dll", c.installed);
    EXPECT_EQ(Expand("C:\\Media\\driver.dl_", true), c.replaced ? "C:\\Target\\driver.dll" : "")
        << c.installed;
    // Position 0 means that the file begins with the text, which tells the packed content from the
    // one Installed wrote.
    EXPECT_EQ(
        machine_.ReadFile("C:\\Target\\driver.dll").find(c.replaced ? "payload" : "installed"), 0u)
        << c.installed;
    EXPECT_EQ(FolderEntries("C:\\WINDOWS\\Temp"), "") << c.installed;
    // FolderEntries ends each name with a semicolon, so this also proves that no second file lies
    // beside the driver.
    EXPECT_EQ(FolderEntries("C:\\Target"), "driver.dll;") << c.installed;
  }
}

TEST_F(UncompressTest, AStoredNameGivesOnlyAPlainExtension) {
  const struct {
    const char* storedName;
    const char* expanded;
  } cases[] = {
      {"driver.dll\\..\\..\\WINDOWS\\evil.dll", "C:\\Target\\driver.dll"},
      {"driver\\..\\..\\evil.dll", "C:\\Target\\driver"},
      {"driver..\\evil.dll", "C:\\Target\\driver"},
      {"driver.d:ll", "C:\\Target\\driver.d"},
  };
  // The stored name is cut where it stops being a plain name with an extension. For "driver.d:ll"
  // the colon ends it and leaves driver.d; for "driver..\evil.dll" no extension is left, which
  // gives driver. The file is still expanded, under the shortened name.
  for (const auto& c : cases) {
    machine_.WriteFile("C:\\Media\\DRIVER.DL_", MsZipCabinet(c.storedName, "content"));
    EXPECT_EQ(Expand("C:\\Media\\DRIVER.DL_"), c.expanded) << c.storedName;
    EXPECT_EQ(machine_.ReadFile(c.expanded), "content") << c.storedName;
  }
}

TEST_F(UncompressTest, ExpandingTouchesNoFileButTheDestination) {
  const std::string temp = "C:\\WINDOWS\\Temp";
  const struct {
    const char* what;
    const char* source;
    const char* destination;
    const char* expanded;
  } cases[] = {
      {"into the temporary folder", "C:\\Media\\DRIVER.DL_", "C:\\WINDOWS\\Temp\\x",
       "C:\\WINDOWS\\Temp\\driver.dll"},
      {"beside a file of the expanded name in the temporary folder", "C:\\Media\\DRIVER.DL_",
       "C:\\Target\\x", "C:\\Target\\driver.dll"},
      {"from a source lying in the temporary folder", "C:\\WINDOWS\\Temp\\DRIVER.DL_",
       "C:\\Target\\x", "C:\\Target\\driver.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string packed = MsZipCabinet("driver.dll", "payload");
    // The cases share both folders, so files of the case before are removed first. Deleting one
    // that is not there fails, and that is ignored.
    for (const std::string& folder : {temp, std::string("C:\\Target")})
      for (const char* name : {"driver.dll", "DRIVER.DL_", "other.txt"})
        DeleteFileA((folder + "\\" + name).c_str());
    machine_.WriteFile(c.source, packed);
    machine_.WriteFile(temp + "\\other.txt", "the user's");
    // Searching backwards from position 0 can match at the very start alone, so this tests whether
    // the destination begins with the temporary folder.
    const bool intoTemp = std::string(c.destination).rfind(temp, 0) == 0;
    // Expanding by way of the temporary folder must not overwrite a file there that happens to
    // have the expanded name. When the destination is that folder itself, driver.dll is the wanted
    // result, so no such file is placed.
    if (!intoTemp) machine_.WriteFile(temp + "\\driver.dll", "unrelated");
    PathObject finalPath;
    EXPECT_TRUE(Uncompress::UncompressFile(
        PathObject(CStdString(c.source)), PathObject(CStdString(c.destination)), finalPath, false));
    EXPECT_EQ(finalPath.GetFullPath(), c.expanded);
    EXPECT_EQ(machine_.ReadFile(c.expanded), "payload");
    // This matters most in the third case, where the source lies in the temporary folder and could
    // be mistaken for a working file.
    EXPECT_EQ(machine_.ReadFile(c.source), packed);
    EXPECT_EQ(machine_.ReadFile(temp + "\\other.txt"), "the user's");
    if (!intoTemp) {
      EXPECT_EQ(machine_.ReadFile(temp + "\\driver.dll"), "unrelated");
    }
    // Nothing is left of the working file.
    EXPECT_EQ(FolderEntries("C:\\Target"), intoTemp ? "" : "driver.dll;");
  }
}

TEST_F(UncompressTest, APlainSourceWithAPackedNameStaysAsItWas) {
  // Not packed at all, and its expanded name is its own.
  machine_.WriteFile("C:\\WINDOWS\\Temp\\notes_", "plain text");
  // The source lies in the temporary folder under the very name it would expand to, so a working
  // file of that name would overwrite it and cleaning up would delete it. The call succeeds and
  // delivers a plain copy.
  PathObject finalPath;
  EXPECT_TRUE(Uncompress::UncompressFile(PathObject(CStdString("C:\\WINDOWS\\Temp\\notes_")),
                                         PathObject(CStdString("C:\\Target\\x")), finalPath,
                                         false));
  EXPECT_EQ(machine_.ReadFile("C:\\WINDOWS\\Temp\\notes_"), "plain text");
  EXPECT_EQ(machine_.ReadFile(finalPath.GetFullPath()), "plain text");
  EXPECT_EQ(FolderEntries("C:\\WINDOWS\\Temp"), "notes_;");
}

TEST_F(UncompressTest, FailuresAreLoggedAndLeaveTheDestination) {
  EXPECT_EQ(Expand("C:\\Media\\MISSING.DL_"), "failed");
  EXPECT_TRUE(Logged("Uncompress::UncompressFile: Could not open file C:\\Media\\MISSING.DL_."));

  std::string damaged = MsZipCabinet("driver.dll", std::string(5000, 'x'));
  // Cutting 20 bytes off the end leaves a cabinet that can still be recognized but not fully
  // unpacked.
  damaged.resize(damaged.size() - 20);
  machine_.WriteFile("C:\\Media\\DRIVER.DL_", damaged);
  machine_.WriteFile("C:\\Target\\driver.dll", "installed");
  EXPECT_EQ(Expand("C:\\Media\\DRIVER.DL_"), "failed");
  EXPECT_TRUE(
      Logged("Uncompress::UncompressFile: could not uncompress file C:\\Media\\DRIVER.DL_."));
  // The older file survives a failed expansion, so the destination may be replaced only once the
  // unpacking has succeeded.
  EXPECT_EQ(machine_.ReadFile("C:\\Target\\driver.dll"), "installed");
  EXPECT_EQ(FolderEntries("C:\\Target"), "driver.dll;");
}

TEST_F(UncompressTest, WindowsWithoutTheExFormAskTheOlderFunction) {
  SetWindows(machine_, "NT4");
  machine_.WriteFile("C:\\Media\\a.dl_", MsZipCabinet("a.dll", "x"));
  machine_.WriteFile("C:\\Media\\b.dl_", SzddFile("x", 'L'));
  machine_.WriteFile("C:\\Media\\c.dll", "x");
  EXPECT_EQ(Uncompress::GetCompressionType(CStdString("C:\\Media\\a.dl_")), FILE_COMPRESSION_MSZIP);
  EXPECT_EQ(Uncompress::GetCompressionType(CStdString("C:\\Media\\b.dl_")),
            FILE_COMPRESSION_WINLZA);
  EXPECT_EQ(Uncompress::GetCompressionType(CStdString("C:\\Media\\c.dll")), FILE_COMPRESSION_NONE);
  // A file that does not exist gives -1, which keeps it apart from an existing file that is not
  // compressed.
  EXPECT_EQ(Uncompress::GetCompressionType(CStdString("C:\\Media\\d.dll")), -1);
}

TEST(ShortenLongPathTest, LongPathsTakeTheShortFormOfTheirFolder) {
  CStdString shortPath = "C:\\short\\name.dl_";
  EXPECT_TRUE(shortenLongPath(shortPath));
  EXPECT_EQ(shortPath, "C:\\short\\name.dl_");
  // Short names are not simulated: the folder's short form is itself, so a long path stays.
  CStdString longPath = "C:\\" + std::string(130, 'd') + "\\name.dl_";
  const CStdString before = longPath;
  EXPECT_FALSE(shortenLongPath(longPath));
  EXPECT_EQ(longPath, before);
  // This name is long too, but without a folder there is nothing whose short form could be taken.
  CStdString noFolder = std::string(130, 'n');
  EXPECT_FALSE(shortenLongPath(noFolder));
}

}  // namespace
