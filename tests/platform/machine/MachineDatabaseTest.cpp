#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <ktmw32.h>
#include <windows.h>

#include "ChildProcess.h"
#include "MachineDatabase.h"
#include "MachineFixture.h"
#include "WindowsSetup.h"
#include "winsim/Journal.h"
#include "winsim/Machine.h"
#include "winsim/Network.h"

namespace {

namespace fs = std::filesystem;
using winsim::testing::ChildProcess;
using winsim::testing::MachineFixture;
using winsim::testing::SqlOnMachine;
using namespace winsim::testing;

const char kKey[] = "SOFTWARE\\Corvane\\Test";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Dword(DWORD number) {
  return std::string(reinterpret_cast<const char*>(&number), sizeof number);
}

class MachineDatabaseTest : public MachineFixture {
 protected:
  std::string Database() const { return machine_.Root() + "/" + winsim::kMachineDatabase; }

  // This process lets go of the machine (its connection, the last one, folds the write-ahead
  // log into the file), so that the file alone holds the state.
  void LetGo() {
    unsetenv("WINSIM_ROOT");
    winsim::Machine::Reset();
  }
  // The next start of a program on the machine.
  void Start() {
    setenv("WINSIM_ROOT", machine_.Root().c_str(), 1);
    winsim::Machine::Reset();
  }

  // The journal's entries of one kind, read from the folder (the machine may be unusable).
  std::vector<nlohmann::json> Journal(const std::string& call) const {
    std::vector<nlohmann::json> entries;
    std::ifstream in(machine_.Root() + "/journal.jsonl");
    for (std::string line; std::getline(in, line);) {
      nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
      if (!entry.is_discarded() && entry.value("call", "") == call) entries.push_back(entry);
    }
    return entries;
  }
};

TEST_F(MachineDatabaseTest, ADatabaseThatCannotBeUsedStopsTheProgramAndStaysAsItWas) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "v", "kept");
  const struct {
    const char* damage;
    std::function<void(const std::string& root, const std::string& file)> apply;
    const char* reason;
  } cases[] = {
      {"not a database",
       [](const std::string&, const std::string& file) {
         std::ofstream(file, std::ios::trunc) << "{\"HKEY_LOCAL_MACHINE\": {}}";
       },
       "file is not a database"},
      {"empty", [](const std::string&, const std::string& file) { truncate(file.c_str(), 0); },
       "the file is empty"},
      {"truncated",
       [](const std::string&, const std::string& file) {
         struct stat st {};
         stat(file.c_str(), &st);
         truncate(file.c_str(), st.st_size / 2);
       },
       "the file is truncated"},
      {"another schema version",
       [](const std::string& root, const std::string&) {
         SqlOnMachine(root, "PRAGMA user_version = 7");
       },
       "its schema version is 7, not 3"},
      {"a missing table",
       [](const std::string& root, const std::string&) {
         SqlOnMachine(root, "DROP TABLE answers");
       },
       "table answers is missing"},
      {"a missing column",
       [](const std::string& root, const std::string&) {
         SqlOnMachine(root, "ALTER TABLE programs DROP COLUMN run_milliseconds");
       },
       "table programs has other columns or types"},
      {"a column of another type",
       [](const std::string& root, const std::string&) {
         SqlOnMachine(root,
                      "DROP TABLE answers; CREATE TABLE answers(id INTEGER PRIMARY KEY, "
                      "answer BLOB NOT NULL, match TEXT NOT NULL) STRICT");
       },
       "table answers has other columns or types"},
      {"a table that does not enforce its types",
       [](const std::string& root, const std::string&) {
         SqlOnMachine(root,
                      "DROP TABLE files; CREATE TABLE files(path TEXT PRIMARY KEY, "
                      "attributes INTEGER, use TEXT) WITHOUT ROWID");
       },
       "table files has other columns or types"},
      {"a missing index",
       [](const std::string& root, const std::string&) {
         SqlOnMachine(root, "DROP INDEX registry_values_in_order");
       },
       "index registry_values_in_order is missing"},
      {"a missing trigger (the subkey counts would drift)",
       [](const std::string& root, const std::string&) {
         SqlOnMachine(root, "DROP TRIGGER registry_keys_counted_out");
       },
       "trigger registry_keys_counted_out is missing"},
      {"a fact that is not JSON",
       [](const std::string& root, const std::string&) {
         SqlOnMachine(root, "UPDATE facts SET value = '{XP' WHERE name = 'windows'");
       },
       "the fact \"windows\" is not JSON"},
  };
  LetGo();
  const std::string pristine = FileBytes(Database());
  for (const auto& c : cases) {
    std::ofstream(Database(), std::ios::binary | std::ios::trunc) << pristine;
    c.apply(machine_.Root(), Database());
    const std::string damaged = FileBytes(Database());
    setenv("WINSIM_ROOT", machine_.Root().c_str(), 1);
    EXPECT_EXIT(winsim::Machine::Reset(),
                ::testing::ExitedWithCode(winsim::kMachineUnusableExitCode),
                "Machine::Open: the machine's state in .*machine\\.db cannot be used: ")
        << c.damage;
    unsetenv("WINSIM_ROOT");
    EXPECT_EQ(FileBytes(Database()), damaged) << c.damage;
    const auto entries = Journal("MachineUnusable");
    ASSERT_FALSE(entries.empty()) << c.damage;
    EXPECT_EQ(entries.back()["file"], Database()) << c.damage;
    EXPECT_EQ(entries.back()["reason"].get<std::string>().rfind(c.reason, 0), 0u)
        << c.damage << ": " << entries.back()["reason"];
  }
  // Undamaged, the machine opens with its state.
  std::ofstream(Database(), std::ios::binary | std::ios::trunc) << pristine;
  Start();
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, "v"), RegistryText("kept"));
}

TEST_F(MachineDatabaseTest, AFolderWithoutADatabaseIsNoMachineToRunOn) {
  LetGo();
  std::filesystem::remove(Database());
  setenv("WINSIM_ROOT", machine_.Root().c_str(), 1);
  EXPECT_EXIT(winsim::Machine::Reset(), ::testing::ExitedWithCode(winsim::kMachineUnusableExitCode),
              "machine\\.db cannot be used: cannot open it");
  unsetenv("WINSIM_ROOT");
  std::string error;
  EXPECT_FALSE(winsim::SetMachineFacts(machine_.Root(), {{"windows", "XP"}}, &error));
  EXPECT_FALSE(std::filesystem::exists(Database()));
}

// A program that lies on a machine finds its machine by its own place; a machine whose
// database is missing, or is a folder, stops it with the clear error, never a machine in
// memory that runs and removes nothing.
TEST_F(MachineDatabaseTest, AnInstalledProgramWhoseMachineLostItsDatabaseStops) {
  const std::string program = machine_.Host("C:\\Tests\\child");
  std::filesystem::create_directories(std::filesystem::path(program).parent_path());
  std::filesystem::copy_file(WINSIM_CHILD, program);
  chmod(program.c_str(), 0755);
  LetGo();
  const std::string kept = Database() + ".kept";
  std::filesystem::rename(Database(), kept);
  const struct {
    const char* damage;
    bool folder;
    const char* reason;
  } cases[] = {
      {"missing", false, "cannot open it: No such file or directory"},
      {"a folder", true, "it is not a file"},
  };
  for (const auto& c : cases) {
    if (c.folder) std::filesystem::create_directory(Database());
    EXPECT_EQ(RunProgram({program, "exit=0"}), winsim::kMachineUnusableExitCode) << c.damage;
    const auto entries = Journal("MachineUnusable");
    ASSERT_FALSE(entries.empty()) << c.damage;
    EXPECT_EQ(entries.back()["reason"], c.reason) << c.damage;
    std::filesystem::remove_all(Database());
  }
  std::filesystem::rename(kept, Database());
  // With its database back, the machine runs the program.
  EXPECT_EQ(RunProgram({program, "exit=0"}), 0);
}

// Random bytes over a page anywhere in the file (here the registry's keys) are found by the
// check at open, before anything is written on top of them.
TEST_F(MachineDatabaseTest, ADamagedPageIsFoundWhenTheMachineOpens) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "v", "value");
  LetGo();
  ScrambleTablePage(machine_.Root(), "registry_keys");
  const std::string damaged = FileBytes(Database());
  setenv("WINSIM_ROOT", machine_.Root().c_str(), 1);
  EXPECT_EXIT(winsim::Machine::Reset(), ::testing::ExitedWithCode(winsim::kMachineUnusableExitCode),
              "Machine::Open: the machine's state in .*machine\\.db cannot be used: the file is "
              "damaged");
  unsetenv("WINSIM_ROOT");
  EXPECT_EQ(FileBytes(Database()), damaged);
  const auto entries = Journal("MachineUnusable");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["file"], Database());
}

// A page damaged while a program runs (the check at its start passed) stops it at the first
// read that meets the page, without a write.
TEST_F(MachineDatabaseTest, ADamagedPageFoundLaterStopsTheProgramWithoutAWrite) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "v", "value");
  const long offset = TablePageOffset(machine_.Root(), "registry_values");
  LetGo();
  Start();
  ChildProcess program([&] {
    // The program opens the machine (the check passes) and reads the value's page.
    if (RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, "v") != RegistryText("value")) return 10;
    ChildProcess::Tell('+');
    ChildProcess::Hear();
    WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "w", "new");
    RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, "v");
    return 0;
  });
  ASSERT_EQ(program.HearChild(), '+');
  {
    // The page's type byte no longer names a kind of page.
    std::fstream file(Database(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.put('\x7f');
  }
  // Another program's commit: what the program had read of the file is read again.
  SqlOnMachine(machine_.Root(), "INSERT INTO failures(function, code) VALUES('Other', 1)");
  program.TellChild('!');
  EXPECT_EQ(program.Wait(), winsim::kMachineUnusableExitCode);
  std::ifstream file(Database(), std::ios::binary);
  file.seekg(offset);
  EXPECT_EQ(file.get(), 0x7f);
  const auto entries = Journal("MachineUnusable");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["file"], Database());
}

// A program started under a file-size limit cannot open the machine's state: the disk is full
// for it, which it says as such, not as damage.
TEST_F(MachineDatabaseTest, AFileSizeLimitAtStartIsReportedAsAFullDisk) {
  LetGo();
  setenv("WINSIM_ROOT", machine_.Root().c_str(), 1);
  // The limit is set inside the dying child only.
  auto startUnderALimit = [] {
    rlimit fileSize{};
    fileSize.rlim_cur = fileSize.rlim_max = 4096;
    setrlimit(RLIMIT_FSIZE, &fileSize);
    winsim::Machine::Reset();
  };
  EXPECT_EXIT(startUnderALimit(), ::testing::ExitedWithCode(winsim::kMachineUnusableExitCode),
              "machine\\.db cannot be used: the disk is full");
  unsetenv("WINSIM_ROOT");
}

TEST_F(MachineDatabaseTest, AKernelObjectTableThatCannotBeMadeStopsTheProgram) {
  std::ofstream(machine_.Root() + "/kernel") << "not a folder";
  EXPECT_EXIT(CreateMutexA(nullptr, FALSE, "Global\\Uninstaller"),
              ::testing::ExitedWithCode(winsim::kMachineUnusableExitCode),
              "KernelTable::Current: the machine's state in .*kernel/objects cannot be used");
  EXPECT_FALSE(Journal("MachineUnusable").empty());
}

TEST_F(MachineDatabaseTest, AFullDiskFailsTheWriteWithDiskFullAndKeepsTheState) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "before", "kept");
  machine_.WriteFile("C:\\data.txt", "x");
  ChildProcess program([&] {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
      return 10;
    // No file of the machine may grow any more (the journal keeps room for a few lines).
    struct stat st {};
    const std::string root = winsim::Machine::Get().Root();
    off_t limit = stat((root + "/machine.db-wal").c_str(), &st) == 0 ? st.st_size : 0;
    if (stat((root + "/journal.jsonl").c_str(), &st) == 0 && st.st_size + 4096 > limit)
      limit = st.st_size + 4096;
    const rlimit fileSize{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return 11;
    const std::string big(64 * 1024, 'b');
    if (RegSetValueExA(key, "after", 0, REG_BINARY, reinterpret_cast<const BYTE*>(big.data()),
                       static_cast<DWORD>(big.size())) != ERROR_DISK_FULL)
      return 12;
    if (SetFileAttributesA("C:\\data.txt", FILE_ATTRIBUTE_READONLY) ||
        GetLastError() != ERROR_DISK_FULL)
      return 13;
    return 0;
  });
  ASSERT_EQ(program.Wait(), 0);
  Start();
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, "before"), RegistryText("kept"));
  DWORD type = 0;
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, "after", &type), "");
  EXPECT_EQ(GetFileAttributesA("C:\\data.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  const auto failures = winsim::JournalEntries("StateWriteFailed");
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0]["operation"], "RegSetValueExA");
  EXPECT_EQ(failures[0]["error"], ERROR_DISK_FULL);
  EXPECT_EQ(failures[0]["file"], Database());
  EXPECT_EQ(failures[1]["operation"], "StoreAttributes");
}

TEST_F(MachineDatabaseTest, AProgramKilledWhileWritingLeavesEveryCommittedWrite) {
  for (int round = 0; round < 25; ++round) {
    const std::string key = std::string(kKey) + "\\Round" + std::to_string(round);
    ChildProcess writer([&] {
      HKEY opened = nullptr;
      if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &opened, nullptr) != ERROR_SUCCESS)
        return 10;
      for (DWORD i = 0;; ++i) {
        const std::string name = "v" + std::to_string(i);
        if (RegSetValueExA(opened, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i),
                           sizeof i) != ERROR_SUCCESS)
          return 11;
        // A subkey now and then: writes of more than one row.
        HKEY sub = nullptr;
        if (i % 5 == 0 && RegCreateKeyExA(opened, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                          nullptr, &sub, nullptr) == ERROR_SUCCESS)
          RegCloseKey(sub);
        ChildProcess::Tell('+');
      }
    });
    // Killed after a different number of writes each round, somewhere inside the next ones.
    int acknowledged = 0;
    const int before = 1 + (round * 7) % 40;
    while (acknowledged < before && writer.HearChild() == '+') ++acknowledged;
    usleep(static_cast<useconds_t>((round * 137) % 900));
    writer.Kill();
    while (writer.HearChild() == '+') ++acknowledged;

    Start();
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened), ERROR_SUCCESS)
        << round;
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyA(opened, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               &values, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(opened);
    // Every acknowledged write is there; what is there is the writes in their order.
    EXPECT_GE(values, static_cast<DWORD>(acknowledged)) << round;
    for (DWORD i = 0; i < values; ++i)
      EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, key, "v" + std::to_string(i)), Dword(i))
          << round << " v" << i;
  }
}

TEST_F(MachineDatabaseTest, EnumerationFollowsChangesOfEveryProcess) {
  for (const char* name : {"b", "d"})
    WriteRegistryText(HKEY_LOCAL_MACHINE, std::string(kKey) + "\\" + name, "", "");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  auto nameAt = [&](DWORD index) {
    char name[16];
    DWORD length = sizeof name;
    const LONG result =
        RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    return result == ERROR_SUCCESS ? std::string(name) : "error " + std::to_string(result);
  };
  EXPECT_EQ(nameAt(0), "b");
  ChildProcess other([&] {
    WriteRegistryText(HKEY_LOCAL_MACHINE, std::string(kKey) + "\\a", "", "");
    return 0;
  });
  ASSERT_EQ(other.Wait(), 0);
  EXPECT_EQ(nameAt(1), "b");
  WriteRegistryText(HKEY_LOCAL_MACHINE, std::string(kKey) + "\\c", "", "");
  EXPECT_EQ(nameAt(2), "c");
  EXPECT_EQ(nameAt(3), "d");
  EXPECT_EQ(nameAt(4), "error " + std::to_string(ERROR_NO_MORE_ITEMS));
  RegCloseKey(key);
}

// A folder found without file records is taken for one only until records change: attributes set
// in it afterwards, or brought in with a file moved there, show at once, whoever changed them, and
// a transaction's own uncommitted ones show inside it alone. A link laid where the processes count
// those changes is not followed: nothing is taken for known then, and the place it leads stays as
// it was.
TEST_F(MachineDatabaseTest, FileRecordsFollowChangesOfEveryProcess) {
  const std::string bait =
      machine_.Root() + "/../" + fs::path(machine_.Root()).filename().string() + "-bait";
  struct Case {
    const char* name;
    bool linkedCount;
    std::function<void(const char* path)> makeReadOnly;
    DWORD inside;  // of the file, read right after makeReadOnly
    DWORD after;   // once makeReadOnly's transaction, if any, has ended
  };
  const DWORD readOnly = FILE_ATTRIBUTE_READONLY;
  const DWORD archive = FILE_ATTRIBUTE_ARCHIVE;
  HANDLE transaction = INVALID_HANDLE_VALUE;
  const std::vector<Case> cases = {
      {"another process", false,
       [](const char* path) {
         ChildProcess other([&] { return SetFileAttributesA(path, readOnly) ? 0 : 1; });
         ASSERT_EQ(other.Wait(), 0);
       },
       readOnly, readOnly},
      {"this process", false,
       [](const char* path) { ASSERT_TRUE(SetFileAttributesA(path, readOnly)); }, readOnly,
       readOnly},
      {"a transaction of this thread", false,
       [&](const char* path) {
         transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
         ASSERT_NE(transaction, INVALID_HANDLE_VALUE);
         ASSERT_TRUE(SetFileAttributesA(path, readOnly));
       },
       readOnly, archive},
      {"a read-only file moved in by another process", false,
       [](const char* path) {
         ChildProcess other([&] {
           return DeleteFileA(path) && MoveFileA("C:\\Records\\read-only.txt", path) ? 0 : 1;
         });
         ASSERT_EQ(other.Wait(), 0);
       },
       readOnly, readOnly},
      {"a count laid as a link", true,
       [](const char* path) {
         ChildProcess other([&] { return SetFileAttributesA(path, readOnly) ? 0 : 1; });
         ASSERT_EQ(other.Wait(), 0);
       },
       readOnly, readOnly},
  };
  machine_.WriteFile("C:\\Records\\read-only.txt", "");
  ASSERT_TRUE(SetFileAttributesA("C:\\Records\\read-only.txt", readOnly));
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    if (each.linkedCount) {
      LetGo();
      { std::ofstream(bait) << "kept"; }
      fs::remove(Database() + "-file-records");
      fs::create_symlink(bait, Database() + "-file-records");
      Start();
    }
    const std::string folder = std::string("C:\\Records\\") + each.name;
    machine_.WriteFile(folder + "\\asked.txt", "");
    machine_.WriteFile(folder + "\\changed.txt", "");
    const std::string changed = folder + "\\changed.txt";
    // Asked for first, the folder is found without records.
    EXPECT_EQ(GetFileAttributesA((folder + "\\asked.txt").c_str()), archive);
    EXPECT_EQ(GetFileAttributesA(changed.c_str()), archive);
    each.makeReadOnly(changed.c_str());
    EXPECT_EQ(GetFileAttributesA(changed.c_str()), each.inside);
    if (transaction != INVALID_HANDLE_VALUE) {
      ASSERT_TRUE(RollbackTransaction(transaction));
      CloseHandle(transaction);
      transaction = INVALID_HANDLE_VALUE;
    }
    EXPECT_EQ(GetFileAttributesA(changed.c_str()), each.after);
    EXPECT_EQ(DeleteFileA(changed.c_str()), each.after == archive);
    if (each.linkedCount) {
      EXPECT_EQ(FileBytes(bait), "kept");
      EXPECT_TRUE(fs::is_symlink(Database() + "-file-records"));
    }
  }
  fs::remove(bait);
}

// Every commit is whole in the write-ahead log when its call returns, whatever its size (one
// page, a value over several pages, one larger than the page cache, written out before the
// commit), and after another connection made the log longer or started it anew.
TEST_F(MachineDatabaseTest, EveryCommitIsWholeInTheLogWhenTheCallReturns) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const size_t sizes[] = {4, 20 * 1024, 3 * 1024 * 1024};
  for (size_t size : sizes) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::to_string(size) + " bytes, round " + std::to_string(round));
      const std::string data(size, static_cast<char>('a' + round));
      ASSERT_EQ(RegSetValueExA(key, "v", 0, REG_BINARY, reinterpret_cast<const BYTE*>(data.data()),
                               static_cast<DWORD>(size)),
                ERROR_SUCCESS);
      // Another connection reads every page of the state and the value as written.
      EXPECT_EQ(SqlOnMachine(machine_.Root(), "PRAGMA quick_check"), "ok\n");
      EXPECT_EQ(SqlOnMachine(machine_.Root(),
                             "SELECT length(data), substr(data, -1) FROM registry_values "
                             "WHERE name = 'v'"),
                std::to_string(size) + "|" + data.back() + "\n");
      // and writes after it, the last round after starting the log anew.
      if (round == 2) SqlOnMachine(machine_.Root(), "PRAGMA wal_checkpoint(TRUNCATE)");
      SqlOnMachine(machine_.Root(), "UPDATE registry_values SET data = zeroblob(" +
                                        std::to_string(size + 1) + ") WHERE name = 'v'");
      DWORD read = 0;
      EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, nullptr, &read), ERROR_SUCCESS);
      EXPECT_EQ(read, size + 1);
    }
  }
  RegCloseKey(key);
}

// A machine described from this process while this process uses it (a test adding computers)
// keeps this process's hold on the database: a program on the machine that ends afterwards must
// not take itself for the last user and delete the write-ahead log and index this process uses.
TEST_F(MachineDatabaseTest, DescribingTheMachineFromThisProcessKeepsItsStateSound) {
  // Open, with an empty write-ahead log, as the fixture made it.
  AddComputer(machine_, "PRINTSRV");
  ASSERT_EQ(RunOnMachine(machine_, WINSIM_CHILD, "C:\\child.exe", "exit=0"), 0);
  AddComputer(machine_, "FILESRV");
  WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "v", "kept");
  std::string name;
  EXPECT_TRUE(winsim::ResolveComputerName("printsrv", &name));
  EXPECT_EQ(name, "PRINTSRV");
  EXPECT_TRUE(winsim::ResolveComputerName("filesrv", &name));
  EXPECT_EQ(name, "FILESRV");
  LetGo();
  Start();
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, "v"), RegistryText("kept"));
  EXPECT_TRUE(winsim::ResolveComputerName("filesrv", &name));
}

TEST_F(MachineDatabaseTest, AMachineIsMadeOnlyWhereThereIsNone) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "v", "kept");
  std::string error;
  EXPECT_FALSE(winsim::CreateMachine(machine_.Root(), {{"windows", "98"}}, &error));
  EXPECT_NE(error.find("holds a machine already"), std::string::npos) << error;
  winsim::Machine::Reset();
  EXPECT_EQ(winsim::Machine::Get().Fact<std::string>("windows", ""), "XP");
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, "v"), RegistryText("kept"));
}

// A machine is made aside and put in place whole; nothing made on the way stays beside it.
TEST_F(MachineDatabaseTest, AMachineMadeLeavesOnlyItsDatabase) {
  const std::string folder = machine_.Root() + "/another";
  std::string error;
  ASSERT_TRUE(winsim::CreateMachine(folder, {{"windows", "98"}}, &error)) << error;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{winsim::kMachineDatabase});
}

}  // namespace
