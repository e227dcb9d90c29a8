// The log's index of who logs what: path items counted by the path the removal guard judges, and
// the index kept across changes answering as one built afresh.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "removal/RemovalGuard.h"
#include "datamodel/UninstallLog.h"

namespace {

using winsim::testing::LoggedMachineFixture;

// The same numbers on every platform and standard library (xorshift).
class Generator {
 public:
  explicit Generator(uint64_t seed) : state_(seed) {}
  size_t Below(size_t count) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<size_t>(state_ % count);
  }
  template <class T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(items.size())];
  }

 private:
  uint64_t state_;
};

class UninstallLogIndexTest : public LoggedMachineFixture {
 protected:
  // The log as the file holds it.
  std::string Text(UninstallLog& log) {
    EXPECT_TRUE(log.IniFile::Write(CStdString("C:\\written.ulf")));
    return machine_.ReadFile("C:\\written.ulf");
  }
  // A log read from the text, whose index is built when it is first asked.
  std::unique_ptr<UninstallLog> Fresh(const std::string& text, const CStdString& qualifier) {
    machine_.WriteFile("C:\\fresh.ulf", text);
    auto log = std::make_unique<UninstallLog>(2);
    EXPECT_TRUE(log->Read(CStdString("C:\\fresh.ulf")));
    log->setQualifier(qualifier);
    return log;
  }
};

const std::string kShared = "C:\\Program Files\\Corvane\\Shared\\cvn.dll";
const std::string kLinks =
    "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Corvane Printer Suite";

// Component A of product Q logs the item as the guard writes it, component B of product R in
// another spelling: files, folders, shortcuts and their folders are one item in every spelling
// the guard reads as one path, in the log's index kept as B's item came and in one built
// afresh. Registry items and services compare as written, without regard to case. The log
// keeps B's text as written.
TEST_F(UninstallLogIndexTest, PathItemsAreCountedByThePathTheGuardJudges) {
  const struct {
    int type;
    std::string normal;
    std::string other;
    int users;  // of either spelling while both are logged
  } cases[] = {
      {UninstallLog::kFile, kShared, "C:/Program Files/Corvane/Shared/cvn.dll", 2},
      {UninstallLog::kFile, kShared, "C:\\Program Files\\Corvane\\.\\Shared\\cvn.dll", 2},
      {UninstallLog::kFile, kShared,
       "C:\\Program Files\\Corvane\\Printer Suite\\..\\Shared\\cvn.dll", 2},
      {UninstallLog::kFile, kShared, "c:\\PROGRAM FILES\\corvane\\shared\\CVN.DLL", 2},
      {UninstallLog::kFile, kShared, "C:\\Program Files.\\Corvane \\Shared\\\\cvn.dll.", 2},
      {UninstallLog::kFile, kShared, "\\\\?\\C:\\Program Files\\Corvane\\Shared\\cvn.dll", 2},
      {UninstallLog::kFile, kShared, "C:\\Program Files\\Corvane\\Shared\\cvn.dl", 1},
      {UninstallLog::kDirectory, "C:\\Program Files\\Corvane\\Data",
       "C:\\Program Files\\Corvane\\Data\\", 2},
      {UninstallLog::kShortcut, kLinks + "\\Tool.lnk",
       "C:/Documents and Settings/All Users/Start Menu/Programs/Corvane Printer Suite/Tool.lnk", 2},
      {UninstallLog::kShortcutFolder, kLinks, kLinks + "\\.", 2},
      {UninstallLog::kRegistryValue, "HKLM,Software\\Corvane,Path", "hklm,SOFTWARE\\corvane,path",
       2},
      {UninstallLog::kRegistryValue, "HKLM,Software\\Corvane,Path", "HKLM,Software/Corvane,Path",
       1},
      {UninstallLog::kRegistryKey, "HKLM,Software\\Corvane", "HKLM,Software\\Corvane\\.", 1},
      {UninstallLog::kService, "CvnSpool", "cvnspool", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other);
    UninstallLog log(2);
    log.setQualifier("Q");
    ASSERT_TRUE(log.AddComponent("A", "Install", false));
    ASSERT_TRUE(log.addItem(c.type, "A", c.normal));
    log.setQualifier("R");
    ASSERT_TRUE(log.AddComponent("B", "Install", false));
    EXPECT_EQ(log.countItemUsers(c.type, c.other), c.users - 1);
    ASSERT_TRUE(log.addItem(c.type, "B", c.other));
    const std::unique_ptr<UninstallLog> fresh = Fresh(Text(log), "R");
    for (UninstallLog* each : {&log, fresh.get()}) {
      EXPECT_EQ(each->countItemUsers(c.type, c.normal), c.users);
      EXPECT_EQ(each->countItemUsers(c.type, c.other), c.users);
    }
    log.setQualifier("Q");
    ASSERT_TRUE(log.removeItem(c.type, "A", c.normal));
    EXPECT_EQ(log.countItemUsers(c.type, c.other), 1);
    EXPECT_EQ(log.countItemUsers(c.type, c.normal), c.users - 1);
    CStdStringList kept;
    log.setQualifier("R");
    log.getItems(c.type, "B", kept);
    EXPECT_EQ(std::vector<CStdString>(kept.begin(), kept.end()), std::vector<CStdString>{c.other});
  }
}

// Paths put together from pieces at random: two logged paths are one item exactly when the
// guard's canonical forms are equal.
TEST_F(UninstallLogIndexTest, RandomSpellingsAreOneItemExactlyWhenTheGuardReadsThemAsOne) {
  const std::vector<std::string> pieces = {"C:",    "c:", "D:",      "\\",   "/",     "\\\\",
                                           ".",     "..", " ",       "Data", "DATA",  "x.dll",
                                           "X.DLL", ". ", "\\\\?\\", "a b",  "\\.\\", ":"};
  Generator random(20261216);
  std::vector<std::string> logged;
  UninstallLog log(2);
  log.setQualifier("Q");
  ASSERT_TRUE(log.AddComponent("A", "Install", false));
  while (logged.size() < 300) {
    std::string path;
    for (size_t count = 1 + random.Below(8); count > 0; --count) path += random.Pick(pieces);
    if (!ReadsBackAsKey(path)) continue;
    // Half of them before the index is built, half told to it.
    if (logged.size() == 150) log.countItemUsers(UninstallLog::kFile, path);
    ASSERT_TRUE(log.addItem(UninstallLog::kFile, "A", path));
    logged.push_back(path);
  }
  for (const std::string& path : logged) {
    // The log holds each key once without regard to case.
    std::set<std::string> keys;
    for (const std::string& other : logged)
      if (RemovalGuard::Canonical(other) == RemovalGuard::Canonical(path))
        keys.insert(FoldedAscii(other));
    ASSERT_EQ(log.countItemUsers(UninstallLog::kFile, path), static_cast<int>(keys.size()))
        << "\"" << path << "\" is \"" << RemovalGuard::Canonical(path) << "\"";
  }
}

// A few hundred changes drawn at random from a fixed seed, on a log as the installer writes it
// and on one whose components list each other in a circle and whose component C two parents
// list: after each change, the log whose index was kept across all of them answers every item's
// users as a log read afresh from its text does, and a change that asks the index which section
// holds a component (a removal, a move) does to the log exactly what it does to a fresh copy of
// the log as it was before.
// A log large enough for the index to take its table from large pages: every strike of one
// component's items leaves the count the other component's items give, also for an item struck
// and recorded again.
TEST_F(UninstallLogIndexTest, ALargeLogsCountsFollowEveryStrike) {
  constexpr int kFiles = 4000;
  std::string text = "[Install]\nA,Q=1\nB,R=1\n[A_Files,Q]\n";
  const auto file = [](int i) { return "C:\\Suite\\f" + std::to_string(i) + ".dll"; };
  for (int i = 0; i < kFiles; ++i) text += file(i) + "=1\n";
  // B logs every third of A's files.
  text += "[B_Files,R]\n";
  for (int i = 0; i < kFiles; i += 3) text += file(i) + "=1\n";
  const std::unique_ptr<UninstallLog> log = Fresh(text, "Q");
  ASSERT_EQ(log->countItemUsers(UninstallLog::kFile, file(0)), 2);
  for (int i = 0; i < kFiles; ++i) {
    const int others = i % 3 == 0 ? 1 : 0;
    ASSERT_TRUE(log->removeItem(UninstallLog::kFile, "A", file(i)));
    ASSERT_EQ(log->countItemUsers(UninstallLog::kFile, file(i)), others) << file(i);
    if (i % 1000 != 0) continue;
    // A removal that failed records the item again.
    ASSERT_TRUE(log->addItem(UninstallLog::kFile, "A", file(i)));
    ASSERT_EQ(log->countItemUsers(UninstallLog::kFile, file(i)), others + 1) << file(i);
    ASSERT_TRUE(log->removeItem(UninstallLog::kFile, "A", file(i)));
  }
  // Folders share the files' sections; shortcuts have sections of their own.
  EXPECT_EQ(log->countItemUsers(UninstallLog::kDirectory, file(3999)), 1);
  EXPECT_EQ(log->countItemUsers(UninstallLog::kShortcut, file(3999)), 0);
}

// A leaves the tree (moved from P to B, which no walk reaches) and takes C with it; a component
// added below A afterwards is not reached either, in the kept index as in a fresh one.
TEST_F(UninstallLogIndexTest, AComponentAddedBelowOneThatLeftIsNotReached) {
  const std::unique_ptr<UninstallLog> kept = Fresh(
      "[Install]\nP,Q=1\n[P,Q]\nA,Q=1\n[A,Q]\nC,Q=1\n[C_Files,Q]\nC:\\c.dll=1\n"
      "[D_Files,Q]\nC:\\d.dll=1\n",
      "Q");
  ASSERT_EQ(kept->countItemUsers(UninstallLog::kFile, "C:\\c.dll"), 1);
  ASSERT_TRUE(kept->ChangeComponent("A", "P", "B", false));
  EXPECT_EQ(kept->countItemUsers(UninstallLog::kFile, "C:\\c.dll"), 0);
  ASSERT_TRUE(kept->AddComponent("D", "A", false));
  EXPECT_EQ(kept->countItemUsers(UninstallLog::kFile, "C:\\d.dll"), 0);
  const std::unique_ptr<UninstallLog> fresh = Fresh(Text(*kept), "Q");
  EXPECT_EQ(fresh->countItemUsers(UninstallLog::kFile, "C:\\d.dll"), 0);
}

TEST_F(UninstallLogIndexTest, TheKeptIndexAnswersAsAFreshlyBuiltOneAfterEveryChange) {
  const std::vector<std::string> items = {"C:\\Suite\\a.dll",
                                          "C:/Suite/a.dll",
                                          "c:\\suite\\Sub\\..\\A.DLL",
                                          "C:\\Suite\\b.dll",
                                          "C:\\Suite\\b.dll.",
                                          "C:\\Suite\\Data",
                                          "C:\\Suite\\Data\\",
                                          "C:\\Links\\Tool.lnk",
                                          "C:\\Links\\.\\Tool.lnk",
                                          "HKLM,Software\\S,v",
                                          "hklm,software\\s,V",
                                          "HKLM,Software/S,v",
                                          "A,Q",
                                          "C_Files,Q"};
  const std::vector<int> types = {UninstallLog::kFile,          UninstallLog::kDirectory,
                                  UninstallLog::kRegistryValue, UninstallLog::kRegistryKey,
                                  UninstallLog::kShortcut,      UninstallLog::kShortcutFolder,
                                  UninstallLog::kService,       UninstallLog::kComponent};
  // "A_Start" is a component whose main section is also A's shortcut section.
  const std::vector<std::string> components = {"A", "B", "C", "D", "S", "A_Start"};
  const std::vector<std::string> parents = {"Install", "Install", "A", "B", "C", "D", "S"};
  const std::vector<std::string> qualifiers = {"Q", "R"};
  const std::string itemSections =
      "[A_Files,Q]\nC:\\Suite\\a.dll=1\nC:\\Suite\\Data=2\n[C_Files,Q]\nC:/Suite/a.dll=1\n"
      "[D_Reg,R]\nHKLM,Software\\S,v=1\n[S_Start]\nC:\\Links\\Tool.lnk=1\n"
      "[A_Files,R]\nc:\\suite\\b.dll=1\n[A,R]\nD,Q=1\n";
  // A tree as the installer writes it, which the index follows across removals, and a log with
  // the circle B -> D -> B and C listed by two parents.
  const std::string starts[] = {
      "[Install]\nA,Q=1\nB,Q=1\nA,R=1\nS=1\n[A,Q]\nC,Q=1\n[B,Q]\nD,Q=1\n"
      "[S_Special]\nShared=1\nInstalledBy=Q\n[S]\nD,R=1\n" +
          itemSections,
      "[Install]\nA,Q=1\nB,Q=1\nA,R=1\nS=1\n"
      "[A,Q]\nC,Q=1\n[B,Q]\nC,Q=1\nD,Q=1\n[D,Q]\nB,Q=1\n"
      "[S_Special]\nShared=1\nInstalledBy=Q\n[S]\nD,R=1\n" +
          itemSections,
  };
  Generator random(37);
  std::unique_ptr<UninstallLog> kept;
  for (int step = 0; step < 400; ++step) {
    if (step % 200 == 0) kept = Fresh(starts[step / 200], "Q");
    const std::string before = Text(*kept);
    const std::unique_ptr<UninstallLog> copy = Fresh(before, kept->getQualifier());
    const size_t kind = random.Below(100);
    const int type = random.Pick(types);
    const CStdString item = random.Pick(items);
    const CStdString component = random.Pick(components);
    const CStdString other = random.Pick(parents);
    const CStdString third = random.Pick(parents);
    const bool flag = random.Below(2) == 1;
    const CStdString qualifier = random.Pick(qualifiers);
    std::string change;
    const auto apply = [&](UninstallLog& log) {
      if (kind < 30) {
        change = "addItem " + std::to_string(type) + " " + component + " " + item;
        return log.addItem(type, component, item);
      }
      if (kind < 50) {
        change = "removeItem " + std::to_string(type) + " " + component + " " + item;
        return log.removeItem(type, component, item);
      }
      if (kind < 62) {
        change = "AddComponent " + component + " " + other;
        return log.AddComponent(component, other, component == "S");
      }
      if (kind < 72) {
        change = "RemoveComponent " + component + (flag ? " shared" : "");
        return log.RemoveComponent(component, flag && component == "S");
      }
      if (kind < 84) {
        change = "ChangeComponent " + component + " " + other + " " + third;
        return log.ChangeComponent(component, other, third, flag);
      }
      if (kind < 90) {
        change = "setQualifier " + qualifier;
        log.setQualifier(qualifier);
      } else if (kind < 95) {
        change = "addToSpecialList S InstalledBy " + qualifier;
        log.addToSpecialList("S", "InstalledBy", qualifier);
      } else {
        change = "removeFromSpecialList S InstalledBy " + qualifier;
        log.removeFromSpecialList("S", "InstalledBy", qualifier);
      }
      return true;
    };
    const bool keptResult = apply(*kept);
    const bool copyResult = apply(*copy);
    SCOPED_TRACE("step " + std::to_string(step) + ": " + change + " on\n" + before);
    ASSERT_EQ(keptResult, copyResult);
    const std::string after = Text(*kept);
    ASSERT_EQ(after, Text(*copy));
    const std::unique_ptr<UninstallLog> fresh = Fresh(after, kept->getQualifier());
    for (int each : types)
      for (const std::string& asked : items)
        ASSERT_EQ(kept->countItemUsers(each, asked), fresh->countItemUsers(each, asked))
            << each << " " << asked;
  }
}

}  // namespace
