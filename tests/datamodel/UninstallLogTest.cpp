#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "common/SystemPath.h"
#include "datamodel/UninstallLog.h"

namespace {

using namespace winsim::testing;

class UninstallLogTest : public LoggedMachineFixture {
 protected:
  static std::string LogFile() { return UninstallLog::LogFilePath().GetFullPath(); }
  static std::string UserLogFile() { return UninstallLog::LegacyUserLogPath().GetFullPath(); }

  static std::vector<CStdString> Sections(const UninstallLog& log) {
    std::vector<CStdString> names;
    for (const auto& section : log.GetSections()) names.push_back(section->GetName());
    return names;
  }
  static std::vector<CStdString> Keys(const UninstallLog& log, const CStdString& section) {
    IniSection* found = log.FindSection(section);
    return found ? SectionKeys(*found) : std::vector<CStdString>{"(no section)"};
  }
};

using Names = std::vector<CStdString>;

TEST_F(UninstallLogTest, ItemsGoToTheTypesQualifiedSectionWithTheTypesValue) {
  struct Case {
    const char* qualifier;
    int type;
    const char* section;
    const char* value;
  };
  const Case cases[] = {
      {"Q", UninstallLog::kComponent, "C,Q", ""},
      {"Q", UninstallLog::kFile, "C_Files,Q", "1"},
      {"Q", UninstallLog::kDirectory, "C_Files,Q", "2"},
      {"Q", UninstallLog::kRegistryValue, "C_Reg,Q", "1"},
      {"Q", UninstallLog::kRegistryKey, "C_Reg,Q", "2"},
      {"Q", UninstallLog::kShortcut, "C_Start,Q", "1"},
      {"Q", UninstallLog::kShortcutFolder, "C_Start,Q", "2"},
      {"Q", UninstallLog::kSpecial, "C_Special,Q", ""},
      {"Q", UninstallLog::kService, "C_Service,Q", "1"},
      {"", UninstallLog::kFile, "C_Files", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    UninstallLog log(2);
    log.setQualifier(c.qualifier);
    ASSERT_TRUE(log.addItem(c.type, "C", "item"));
    EXPECT_EQ(Sections(log), Names{c.section});
    EXPECT_EQ(log.GetValue(c.section, "item"), c.value);
  }
}

TEST_F(UninstallLogTest, AnEmptyComponentNameMeansTheDefaultComponent) {
  UninstallLog log(2);
  log.setQualifier("Q");
  log.setDefaultComponent("Tool");
  ASSERT_TRUE(log.addItem(UninstallLog::kFile, "", "C:\\a.dll"));
  EXPECT_TRUE(log.hasItem(UninstallLog::kFile, "Tool", "C:\\a.dll"));
  EXPECT_EQ(Sections(log), Names{"Tool_Files,Q"});
}

TEST_F(UninstallLogTest, ItemsThatWouldNotReadBackAsWrittenAreRefused) {
  const char* const refused[] = {"C:\\a=b.txt", ";C:\\a.txt", "#C:\\a.txt",    " C:\\a.txt",
                                 "C:\\a.txt\t", "",           "C:\\a\r\nb.txt"};
  UninstallLog log(2);
  log.setQualifier("Q");
  for (const char* item : refused) {
    SCOPED_TRACE(item);
    ClearLog();
    EXPECT_FALSE(log.addItem(UninstallLog::kFile, "C", item));
    // The item's own line break splits the logged line in two.
    std::string logged;
    for (const std::string& line : LogLines()) logged += (logged.empty() ? "" : "\n") + line;
    EXPECT_EQ(logged, "UninstallLog::addItem: item \"" + std::string(item) +
                          "\" would not read back as written, not recorded");
  }
  EXPECT_TRUE(Sections(log).empty());
}

TEST_F(UninstallLogTest, RecordedItemsReadBackAsTheSameKeys) {
  const char* const items[] = {"C:\\Program Files\\Suite\\a b.dll", "C:\\x;y#z.txt", "[odd]",
                               "HKLM\\Software\\Corvane\\Value \"quoted\""};
  UninstallLog log(2);
  log.setQualifier("Q");
  for (const char* item : items) ASSERT_TRUE(log.addItem(UninstallLog::kFile, "C", item));
  ASSERT_TRUE(log.Write(CStdString("C:\\log.ulf")));

  UninstallLog reread(2);
  reread.setQualifier("Q");
  ASSERT_TRUE(reread.Read(CStdString("C:\\log.ulf")));
  CStdStringList files;
  reread.getItems(UninstallLog::kFile, "C", files);
  CStdStringList expected;
  for (const char* item : items) expected.Add(item);
  EXPECT_EQ(Names(files.begin(), files.end()), Names(expected.begin(), expected.end()));
}

TEST_F(UninstallLogTest, ASharedComponentIsUnqualifiedAndListsEachProductOnce) {
  UninstallLog log(2);
  log.setQualifier("P1");
  ASSERT_TRUE(log.AddComponent("Shared", "Install", true));
  ASSERT_TRUE(log.addItem(UninstallLog::kFile, "Shared", "C:\\s.dll"));
  log.setQualifier("P2");
  ASSERT_TRUE(log.AddComponent("Shared", "Install", true));
  ASSERT_TRUE(log.AddComponent("Shared", "Install", true));

  EXPECT_EQ(Keys(log, "Install"), Names{"Shared"});
  EXPECT_EQ(log.GetValue("Shared_Special", "Shared"), "1");
  EXPECT_EQ(log.GetValue("Shared_Special", "InstalledBy"), "P1,P2");
  EXPECT_EQ(log.GetValue("Shared_Files", "C:\\s.dll"), "1");
  EXPECT_TRUE(log.isInstalledByOthers("Shared"));
}

TEST_F(UninstallLogTest, RemovingTheLastItemRemovesItsSection) {
  UninstallLog log(2);
  log.setQualifier("Q");
  log.addItem(UninstallLog::kFile, "C", "C:\\a");
  log.addItem(UninstallLog::kFile, "C", "C:\\b");
  EXPECT_TRUE(log.removeItem(UninstallLog::kFile, "C", "C:\\a"));
  EXPECT_EQ(Keys(log, "C_Files,Q"), Names{"C:\\b"});
  EXPECT_TRUE(log.removeItem(UninstallLog::kFile, "C", "C:\\b"));
  EXPECT_TRUE(Sections(log).empty());
  EXPECT_FALSE(log.removeItem(UninstallLog::kFile, "C", "C:\\b"));
}

// A removal walks a component's items as views of the log's text and strikes them one by one
// from the section it found once: each view still reads its item after the others went.
TEST_F(UninstallLogTest, ItemViewsAreTheItemsInOrderAndOutliveStrikingTheOthers) {
  UninstallLog log(2);
  log.setQualifier("Q");
  Names expected;
  for (int i = 99; i >= 0; --i) {
    const CStdString item = (i % 2 ? "C:\\Suite\\F" : "C:\\Suite\\f") + std::to_string(100 + i);
    log.addItem(UninstallLog::kFile, "C", item);
    expected.insert(expected.begin(), item);
  }
  log.addItem(UninstallLog::kDirectory, "C", "C:\\Suite");
  std::vector<std::string_view> views;
  log.getItemViews(UninstallLog::kFile, "C", views);
  CStdStringList items;
  log.getItems(UninstallLog::kFile, "C", items);
  EXPECT_EQ(Names(views.begin(), views.end()), expected);
  EXPECT_EQ(Names(items.begin(), items.end()), expected);

  const CStdString section = log.getSection(UninstallLog::kFile, "C");
  EXPECT_EQ(section, "C_Files,Q");
  for (size_t i = 0; i < views.size(); ++i) {
    EXPECT_EQ(CStdString(views[i]), expected[i]);
    EXPECT_TRUE(log.removeItemFrom(section, CStdString(views[i])));
  }
  EXPECT_EQ(Keys(log, section), Names{"C:\\Suite"});
  EXPECT_FALSE(log.removeItemFrom("D_Files,Q", "C:\\Suite"));
  EXPECT_TRUE(log.removeItemFrom(section, "C:\\Suite"));
  EXPECT_TRUE(Sections(log).empty());
}

TEST_F(UninstallLogTest, ItemsOfATypeAreThoseWithItsValueButAnyValueIsHeld) {
  UninstallLog log(2);
  log.setQualifier("Q");
  log.addItem(UninstallLog::kFile, "C", "C:\\Suite\\a.dll");
  log.addItem(UninstallLog::kDirectory, "C", "C:\\Suite");
  CStdStringList directories;
  log.getItems(UninstallLog::kDirectory, "C", directories);
  EXPECT_EQ(Names(directories.begin(), directories.end()), Names{"C:\\Suite"});
  EXPECT_TRUE(log.hasItem(UninstallLog::kFile, "C", "C:\\Suite"));
}

TEST_F(UninstallLogTest, AnInvalidItemTypeIsLoggedAndFindsNoSection) {
  UninstallLog log(2);
  log.setQualifier("Q");
  log.addItem(UninstallLog::kFile, "C", "C:\\a");
  ClearLog();
  EXPECT_FALSE(log.addItem(9, "C", "C:\\a"));
  EXPECT_FALSE(log.hasItem(9, "C", "C:\\a"));
  EXPECT_FALSE(log.removeItem(9, "C", "C:\\a"));
  EXPECT_EQ(LogLines(),
            std::vector<std::string>(3, "UninstallLog::getSection: invalid item type 9"));
  EXPECT_EQ(Sections(log), Names{"C_Files,Q"});
}

// A log of two products, Q and R, read from text.
class ComponentTreeTest : public UninstallLogTest {
 protected:
  void Use(const std::string& text) {
    machine_.WriteFile("C:\\tree.ulf", text);
    ASSERT_TRUE(log_.Read(CStdString("C:\\tree.ulf")));
  }
  int FileUsers(const char* file) { return log_.countItemUsers(UninstallLog::kFile, file); }
  UninstallLog log_{2};
};

// A component takes its main section and its item sections, and no other component's sections:
// C_X is a component of its own, and A_B's main section is A_B's.
TEST_F(ComponentTreeTest, RemovingAComponentRemovesItsOwnSectionsOnly) {
  struct Case {
    const char* qualifier;
    const char* component;
    Names sectionsLeft;
  };
  const std::string text =
      "[Install]\nC,Q=1\nA_B,Q=1\nC_X,Q=1\nC,R=1\n"
      "[C,Q]\n[C_Files,Q]\nf=1\n[C_Reg,Q]\nr=1\n[C_Files,R]\nf=1\n"
      "[A_B,Q]\nx=1\n[A_B_Files,Q]\nf=1\n[C_X,Q]\ny=1\n[C_X_Files,Q]\nf=1\n";
  const Case cases[] = {
      {"Q", "A_B", {"Install", "C,Q", "C_Files,Q", "C_Reg,Q", "C_Files,R", "C_X,Q", "C_X_Files,Q"}},
      {"Q", "C", {"Install", "C_Files,R", "A_B,Q", "A_B_Files,Q", "C_X,Q", "C_X_Files,Q"}},
      {"",
       "C_X",
       {"Install", "C,Q", "C_Files,Q", "C_Reg,Q", "C_Files,R", "A_B,Q", "A_B_Files,Q", "C_X,Q",
        "C_X_Files,Q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    log_.Clear();
    Use(text);
    log_.setQualifier(c.qualifier);
    if (*c.qualifier == '\0') log_.SetValue("Install", "C_X", "1");
    ClearLog();
    EXPECT_TRUE(log_.RemoveComponent(c.component, false));
    EXPECT_EQ(Sections(log_), c.sectionsLeft);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"- Component: " + std::string(c.component)});
  }
}

// Removing Monitor leaves Monitor_Plugins installed, with its children still reachable.
TEST_F(ComponentTreeTest, AComponentNamedLikeAnotherWithASuffixStaysInstalled) {
  Use("[Install]\nMonitor,Q=1\nMonitor_Plugins,Q=1\n[Monitor,Q]\n[Monitor_Files,Q]\nC:\\m.exe=1\n"
      "[Monitor_Plugins,Q]\nPlugin,Q=1\n[Plugin_Files,Q]\nC:\\p.dll=1\n");
  log_.setQualifier("Q");
  ASSERT_TRUE(log_.RemoveComponent("Monitor", false));
  EXPECT_EQ(Sections(log_), (Names{"Install", "Monitor_Plugins,Q", "Plugin_Files,Q"}));
  EXPECT_TRUE(log_.isInstalled("Plugin", true));
  EXPECT_EQ(log_.countItemUsers(UninstallLog::kFile, "C:\\p.dll"), 1);
  EXPECT_EQ(log_.countItemUsers(UninstallLog::kFile, "C:\\m.exe"), 0);
}

TEST_F(ComponentTreeTest, RemovingSearchesTheTreeBreadthFirstAndSurvivesACircle) {
  Use("[Install]\nA,Q=1\n[A,Q]\nB,Q=1\n[B,Q]\nA,Q=1\nD,Q=1\n[D,Q]\nx=1\n");
  log_.setQualifier("Q");
  EXPECT_FALSE(log_.RemoveComponent("Missing", false));
  EXPECT_TRUE(log_.RemoveComponent("D", false));
  EXPECT_EQ(Keys(log_, "B,Q"), Names{"A,Q"});
  EXPECT_EQ(log_.FindSection("D,Q"), nullptr);
  EXPECT_FALSE(log_.isInstalled("Missing", true));
  EXPECT_TRUE(log_.isInstalled("B", true));
}

// Listed twice, the component leaves the parent the search meets first; a deeper parent listed
// once loses it as well.
TEST_F(ComponentTreeTest, RemovingTakesTheKeyFromTheFirstParentOfTheSearch) {
  Use("[Install]\nA,Q=1\nD,Q=1\n[A,Q]\nB,Q=1\nD,Q=1\n[B,Q]\nE,Q=1\n");
  log_.setQualifier("Q");
  ASSERT_TRUE(log_.RemoveComponent("D", false));
  EXPECT_EQ(Keys(log_, "Install"), Names{"A,Q"});
  EXPECT_EQ(Keys(log_, "A,Q"), (Names{"B,Q", "D,Q"}));
  ASSERT_TRUE(log_.RemoveComponent("E", false));
  EXPECT_TRUE(Keys(log_, "B,Q").empty());
  EXPECT_FALSE(log_.RemoveComponent("E", false));
}

TEST_F(ComponentTreeTest, ChildrenAreThisProductsUnlessAllAreAsked) {
  Use("[Install]\nA,Q=1\nB,R=1\nS=1\nT=1\n[S_Special]\nShared=1\nInstalledBy=R,Q\n"
      "[T_Special]\nShared=1\nInstalledBy=R\n");
  log_.setQualifier("Q");
  std::vector<CStdString> mine;
  log_.getChildren("Install", mine, false);
  EXPECT_EQ(mine, (Names{"A", "S"}));
  std::vector<CStdString> all;
  log_.getChildren("Install", all, true);
  EXPECT_EQ(all, (Names{"A", "B", "S", "T"}));
  CStdStringList qualifiers;
  log_.getProductQualifiers(qualifiers);
  EXPECT_EQ(std::vector<CStdString>(qualifiers.begin(), qualifiers.end()), (Names{"", "Q", "R"}));
}

TEST_F(ComponentTreeTest, AnItemIsCountedOncePerProductThatLogsIt) {
  Use("[Install]\nA,Q=1\nA,R=1\nS=1\n[A,Q]\nB,Q=1\n"
      "[B_Files,Q]\nC:\\x.dll=1\n[A_Files,R]\nC:\\x.dll=1\n"
      "[S_Special]\nShared=1\nInstalledBy=Q,R\n[S_Files]\nC:\\x.dll=1\n");
  log_.setQualifier("Q");
  EXPECT_EQ(log_.countItemUsers(UninstallLog::kFile, "C:\\x.dll"), 4);
  EXPECT_EQ(log_.countItemUsers(UninstallLog::kDirectory, "c:\\X.DLL"), 4);
  EXPECT_EQ(log_.countItemUsers(UninstallLog::kRegistryValue, "C:\\x.dll"), 0);
  EXPECT_EQ(log_.getQualifier(), "Q");
}

// Product R has no entry of its own in [Install]: it reaches its component X through the shared
// component S it installed.
TEST_F(ComponentTreeTest, AProductWhoseOnlyEntryIsASharedComponentIsCounted) {
  Use("[Install]\nA,Q=1\nS=1\n[S_Special]\nShared=1\nInstalledBy=Q,R\n[S]\nX,R=1\n"
      "[A_Files,Q]\nC:\\x.dll=1\n[X_Files,R]\nC:\\x.dll=1\n");
  log_.setQualifier("Q");
  EXPECT_EQ(log_.countItemUsers(UninstallLog::kFile, "C:\\x.dll"), 2);
}

// The counts follow the log as items and components leave it, and as components move.
TEST_F(ComponentTreeTest, CountsFollowRemovedItemsProductsAndMovedComponents) {
  Use("[Install]\nA,Q=1\nA,R=1\nS=1\nT,Q=1\n[A,Q]\nB,Q=1\n[A,R]\nB,R=1\n"
      "[B_Files,Q]\nC:\\x.dll=1\n[B_Files,R]\nC:\\x.dll=1\n"
      "[S_Special]\nShared=1\nInstalledBy=Q,R\n[S_Reg]\nHKLM,Software\\S,v=1\n");
  log_.setQualifier("Q");
  EXPECT_EQ(FileUsers("C:\\x.dll"), 2);
  EXPECT_EQ(log_.countItemUsers(UninstallLog::kRegistryValue, "HKLM,Software\\S,v"), 2);

  // Product R's A leaves with its subtree: its B no longer counts.
  log_.setQualifier("R");
  ASSERT_TRUE(log_.RemoveComponent("A", false));
  EXPECT_EQ(FileUsers("C:\\x.dll"), 1);
  // R leaves the shared component: it counts once, for Q.
  ASSERT_TRUE(log_.RemoveComponent("S", true));
  EXPECT_EQ(log_.countItemUsers(UninstallLog::kRegistryValue, "HKLM,Software\\S,v"), 1);

  log_.setQualifier("Q");
  ASSERT_TRUE(log_.removeItem(UninstallLog::kFile, "B", "C:\\x.dll"));
  EXPECT_EQ(FileUsers("C:\\x.dll"), 0);
  ASSERT_TRUE(log_.addItem(UninstallLog::kFile, "B", "C:\\x.dll"));
  EXPECT_EQ(FileUsers("C:\\x.dll"), 1);

  // B moves under T: still counted once, and T's children now hold it.
  ASSERT_TRUE(log_.ChangeComponent("B", "A", "T", false));
  std::vector<CStdString> children;
  log_.getChildren("T", children, false);
  EXPECT_EQ(children, Names{"B"});
  EXPECT_EQ(FileUsers("C:\\x.dll"), 1);
  // Removing A now leaves B counted, under T.
  ASSERT_TRUE(log_.RemoveComponent("A", false));
  EXPECT_EQ(FileUsers("C:\\x.dll"), 1);
  ASSERT_TRUE(log_.RemoveComponent("T", false));
  EXPECT_EQ(FileUsers("C:\\x.dll"), 0);
}

// An item that leaves the log is forgotten; the items that come after it are counted by their
// own names, whatever the case.
TEST_F(ComponentTreeTest, AnItemThatLeftIsNotCountedForTheOnesThatCameAfter) {
  Use("[Install]\nA,Q=1\n[A,Q]\n[A_Files,Q]\nC:\\a.dll=1\nC:\\keep.dll=1\n");
  log_.setQualifier("Q");
  EXPECT_EQ(FileUsers("C:\\a.dll"), 1);
  ASSERT_TRUE(log_.removeItem(UninstallLog::kFile, "A", "C:\\a.dll"));
  ASSERT_TRUE(log_.addItem(UninstallLog::kFile, "A", "C:\\b.dll"));
  EXPECT_EQ(FileUsers("C:\\a.dll"), 0);
  EXPECT_EQ(FileUsers("c:\\B.DLL"), 1);
  ASSERT_TRUE(log_.addItem(UninstallLog::kFile, "A", "c:\\A.DLL"));
  EXPECT_EQ(FileUsers("C:\\a.dll"), 1);
  EXPECT_EQ(FileUsers("C:\\b.dll"), 1);
  EXPECT_EQ(FileUsers("C:\\keep.dll"), 1);
}

// A component listed by two parents stays counted while one of them still lists it.
TEST_F(ComponentTreeTest, AComponentListedTwiceStaysCountedUntilBothParentsGo) {
  Use("[Install]\nA,Q=1\nB,Q=1\n[A,Q]\nC,Q=1\n[B,Q]\nC,Q=1\n[C_Files,Q]\nC:\\c.dll=1\n");
  log_.setQualifier("Q");
  EXPECT_EQ(FileUsers("C:\\c.dll"), 1);
  ASSERT_TRUE(log_.RemoveComponent("A", false));
  EXPECT_EQ(FileUsers("C:\\c.dll"), 1);
  ASSERT_TRUE(log_.RemoveComponent("B", false));
  EXPECT_EQ(FileUsers("C:\\c.dll"), 0);
}

// D of product Q is listed in [Install] and in product R's A: the removal takes it from the
// section the breadth-first search meets first, whether the file writes that section first or
// last; a second removal of D takes it from R's A, and a third finds none.
TEST_F(ComponentTreeTest, AChildListedTwiceLeavesTheSectionTheSearchMeetsFirstThenTheOther) {
  for (const char* text : {"[Install]\nA,R=1\nD,Q=1\n[A,R]\nD,Q=1\n[D_Files,Q]\nC:\\d.dll=1\n",
                           "[A,R]\nD,Q=1\n[Install]\nA,R=1\nD,Q=1\n[D_Files,Q]\nC:\\d.dll=1\n"}) {
    SCOPED_TRACE(text);
    log_.Clear();
    Use(text);
    log_.setQualifier("Q");
    EXPECT_EQ(FileUsers("C:\\d.dll"), 1);
    ASSERT_TRUE(log_.RemoveComponent("D", false));
    EXPECT_EQ(Keys(log_, "Install"), Names{"A,R"});
    EXPECT_EQ(Keys(log_, "A,R"), Names{"D,Q"});
    EXPECT_EQ(FileUsers("C:\\d.dll"), 0);
    ASSERT_TRUE(log_.RemoveComponent("D", false));
    EXPECT_EQ(Keys(log_, "Install"), Names{"A,R"});
    EXPECT_TRUE(Keys(log_, "A,R").empty());
    EXPECT_FALSE(log_.RemoveComponent("D", false));
  }
}

// A moved below its own child B: A -> B -> A is reached from nowhere, its items count for no
// one, and a removal of either ends without finding it.
TEST_F(ComponentTreeTest, AComponentMovedBelowItsChildLeavesTheTreeAndItsCircleEnds) {
  Use("[Install]\nA,Q=1\n[A,Q]\nB,Q=1\n[A_Files,Q]\nC:\\a.dll=1\n[B_Files,Q]\nC:\\b.dll=1\n");
  log_.setQualifier("Q");
  EXPECT_EQ(FileUsers("C:\\a.dll"), 1);
  EXPECT_EQ(FileUsers("C:\\b.dll"), 1);
  ASSERT_TRUE(log_.ChangeComponent("A", "Install", "B", false));
  EXPECT_EQ(Keys(log_, "B,Q"), Names{"A,Q"});
  EXPECT_EQ(FileUsers("C:\\a.dll"), 0);
  EXPECT_EQ(FileUsers("C:\\b.dll"), 0);
  EXPECT_FALSE(log_.isInstalled("A", true));
  EXPECT_FALSE(log_.RemoveComponent("B", false));
  EXPECT_FALSE(log_.RemoveComponent("A", false));
  EXPECT_EQ(Keys(log_, "A,Q"), Names{"B,Q"});
}

// Product R installs the shared component S after the index was built: R's walk now passes S,
// so S's items count for R too and so do those of R's component X below S.
TEST_F(ComponentTreeTest, AProductThatInstallsASharedComponentLaterCountsThroughIt) {
  Use("[Install]\nA,Q=1\nS=1\n[S_Special]\nShared=1\nInstalledBy=Q\n[S]\nX,R=1\n"
      "[S_Files]\nC:\\s.dll=1\n[X_Files,R]\nC:\\x.dll=1\n");
  log_.setQualifier("Q");
  EXPECT_EQ(FileUsers("C:\\s.dll"), 1);
  EXPECT_EQ(FileUsers("C:\\x.dll"), 0);
  log_.setQualifier("R");
  ASSERT_TRUE(log_.AddComponent("S", "Install", true));
  EXPECT_EQ(log_.getSpecialValue("S", "InstalledBy"), "Q,R");
  EXPECT_EQ(FileUsers("C:\\s.dll"), 2);
  EXPECT_EQ(FileUsers("C:\\x.dll"), 1);
}

// Each entry of [Install] makes its product walk the tree, an unqualified one (a shared
// component) the walk of the empty qualifier: the items of [Install] itself count once per walk,
// and a walk ends with the last entry that made it.
TEST_F(ComponentTreeTest, AProductWalksTheTreeOnlyWhileAnEntryOfInstallIsItsOwn) {
  Use("[Install]\nA,Q=1\nB,R=1\nS=1\n[S_Special]\nShared=1\nInstalledBy=Q\n"
      "[Install_Files]\nC:\\i.dll=1\n");
  log_.setQualifier("R");
  EXPECT_EQ(FileUsers("C:\\i.dll"), 3);
  ASSERT_TRUE(log_.RemoveComponent("B", false));
  EXPECT_EQ(FileUsers("C:\\i.dll"), 2);
  log_.setQualifier("Q");
  ASSERT_TRUE(log_.ChangeComponent("S", "Install", "A", false));
  EXPECT_EQ(FileUsers("C:\\i.dll"), 1);
}

TEST_F(ComponentTreeTest, CommaListsInSpecialKeys) {
  log_.setQualifier("Q");
  log_.addToSpecialList("C", "RequiredBy", "A");
  log_.addToSpecialList("C", "RequiredBy", "b");
  log_.addToSpecialList("C", "RequiredBy", "B");
  EXPECT_EQ(log_.getSpecialValue("C", "RequiredBy"), "A,b");
  EXPECT_TRUE(log_.specialListContains("C", "RequiredBy", "a"));
  std::vector<CStdString> requiredBy;
  log_.getRequiredBy("C", requiredBy);
  EXPECT_EQ(requiredBy, (Names{"A", "b"}));
  log_.removeFromSpecialList("C", "RequiredBy", "a");
  log_.removeFromSpecialList("C", "RequiredBy", "B");
  EXPECT_EQ(Keys(log_, "C_Special,Q"), Names{"RequiredBy"});
  EXPECT_EQ(log_.getSpecialValue("C", "RequiredBy"), "");
  EXPECT_FALSE(log_.specialListContains("C", "RequiredBy", ""));
}

TEST_F(ComponentTreeTest, AComponentCannotBeItsOwnParent) {
  EXPECT_FALSE(log_.AddComponent("A", "a", false));
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            "UninstallLog::AddComponent: A: cannot be the same as its parent"});
  EXPECT_TRUE(log_.AddComponent("A", "", false));
  EXPECT_TRUE(Sections(log_).empty());
}

TEST_F(UninstallLogTest, LoadingMovesGlyphaneOutOfAnEmptiedToolsGroup) {
  machine_.WriteFile(LogFile(),
                     "[Install]\nTools,Q=1\n[Tools,Q]\nGlyphane,Q=1\n[Tools_Files,Q]\n"
                     "C:\\t=1\n[Glyphane_Files,Q]\nC:\\g=1\n");
  UninstallLog log(2);
  log.setQualifier("Q");
  ASSERT_TRUE(log.Load(false, false));
  EXPECT_EQ(Keys(log, "Install"), Names{"Glyphane,Q"});
  EXPECT_EQ(Sections(log), (Names{"Install", "Glyphane_Files,Q"}));
  EXPECT_TRUE(Logged("UninstallLog::ChangeComponent: need to remove Tools"));
}

// A committing load writes the log back when the repair changed it, and leaves a log it did
// not change as it was (its comment too).
TEST_F(UninstallLogTest, ACommittingLoadWritesTheLogBackOnlyWhenItChanged) {
  struct Case {
    const char* text;
    const char* afterLoad;
  } const cases[] = {
      {"; kept\n[Install]\nA,Q=1\n[A_Files,Q]\nC:\\a=1\n",
       "; kept\n[Install]\nA,Q=1\n[A_Files,Q]\nC:\\a=1\n"},
      {"; gone\n[Install]\nTools,Q=1\n[Tools,Q]\nGlyphane,Q=1\n",
       "[Install]\r\nGlyphane,Q=1\r\n\r\n"},
  };
  for (const Case& c : cases) {
    machine_.WriteFile(LogFile(), c.text);
    UninstallLog log(2);
    log.setQualifier("Q");
    ASSERT_TRUE(log.Load(false, true));
    EXPECT_EQ(machine_.ReadFile(LogFile()), c.afterLoad) << c.text;
  }
}

// "CvnFiles.usr" is imported at every load until a save of the log that imported it takes its
// contents over; after that a removed component stays removed.
TEST_F(UninstallLogTest, TheLegacyUserLogGoesOnceTheLogThatImportedItIsSaved) {
  machine_.WriteFile(LogFile(), "[Install]\nA,Q=1\n");
  machine_.WriteFile(UserLogFile(), "[Install]\nOld,Q=1\n[Old_Files,Q]\nC:\\old.dll=1\n");

  UninstallLog first(2);
  first.setQualifier("Q");
  first.Load(false, false);
  EXPECT_TRUE(first.isInstalled("Old", true));
  EXPECT_TRUE(machine_.FileExists(UserLogFile()));

  ASSERT_TRUE(first.RemoveComponent("Old", false));
  ASSERT_TRUE(first.Save());
  EXPECT_FALSE(machine_.FileExists(UserLogFile()));

  UninstallLog second(2);
  second.setQualifier("Q");
  second.Load(false, false);
  EXPECT_TRUE(second.isInstalled("A", true));
  EXPECT_FALSE(second.isInstalled("Old", true));
}

TEST_F(UninstallLogTest, WritingToAnotherFileKeepsTheLegacyUserLog) {
  machine_.WriteFile(UserLogFile(), "[Install]\nOld,Q=1\n");
  UninstallLog log(2);
  log.setQualifier("Q");
  log.Load(false, false);
  ASSERT_TRUE(log.Write(CStdString("C:\\copy.ulf")));
  EXPECT_TRUE(machine_.FileExists(UserLogFile()));
}

TEST_F(UninstallLogTest, AnEmptyLogIsDeletedInsteadOfWritten) {
  machine_.WriteFile(LogFile(), "[Install]\nA,Q=1\n");
  UninstallLog log(0);
  log.setLogIsEmpty(true);
  EXPECT_TRUE(log.Save());
  EXPECT_FALSE(machine_.FileExists(LogFile()));
}

TEST_F(UninstallLogTest, QualifiedNamesSplitAtTheFirstComma) {
  struct Case {
    const char* text;
    const char* name;
    const char* qualifier;
  };
  const Case cases[] = {{"A,Q", "A", "Q"}, {"A", "A", ""}, {"A,Q,extra", "A", "Q"}, {"", "", ""}};
  for (const Case& c : cases) {
    CStdString name = "stale";
    CStdString qualifier = "stale";
    UninstallLog::splitQualifiedName(c.text, name, qualifier);
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(qualifier, c.qualifier) << c.text;
  }
}

}  // namespace

namespace {

using namespace winsim::testing;

// The legacy user log is rewritten into the current layout as it is imported.
TEST_F(UninstallLogTest, TheLegacyUserLogIsImportedInTheCurrentLayout) {
  machine_.WriteFile(LogFile(), "[Old_Special]\nShared=0\nKept=log\n");
  machine_.WriteFile(UserLogFile(),
                     "[Install]\nOld=1\n[Old]\nOld=1\n[Old_Special]\nKept=legacy\n"
                     "[DriverList_Special]\nLaser 1=Generic\nLaser 2=P2\n"
                     "[StartMenu]\ncorvane=Suite Group\nReadme=Readme.lnk\nEmpty=\n"
                     "[Scheduler_DIR]\n_dir=C:\\Scheduler\nscheduler_type=2\n");
  UninstallLog log(2);
  log.setQualifier("Q");
  log.Load(false, false);

  EXPECT_EQ(log.GetValue("Old_Special", "Shared"), "0");  // the log's value stays
  EXPECT_EQ(log.GetValue("Old_Special", "InstalledBy"), "Q");
  EXPECT_EQ(log.GetValue("Old_Special", "Kept"), "log");
  EXPECT_EQ(Keys(log, "DriverList_Special,OEM_HostCD"), Names{"Laser 1"});
  EXPECT_EQ(Keys(log, "DriverList_Special,P2_HostCD"), Names{"Laser 2"});
  EXPECT_EQ(log.GetValue("Uninstaller_Special,Q", "BaseGroup"), "Suite Group");
  EXPECT_EQ(Keys(log, "Uninstaller_Start,Q"), Names{"Readme"});
  EXPECT_EQ(log.GetValue("Scheduler_Special", "BaseDir"), "C:\\Scheduler");
  EXPECT_EQ(log.GetValue("Scheduler_Special", "SchedulerType"), "2");
  EXPECT_EQ(log.FindSection("StartMenu"), nullptr);
  EXPECT_EQ(log.FindSection("Scheduler_DIR"), nullptr);
}

// The engine's first load takes the legacy registry log and log file in; with commit both go.
TEST_F(UninstallLogTest, TheLegacyRegistryLogIsImportedAndWithCommitRemoved) {
  const std::string key = "Software\\Corvane\\UnstLog";
  WriteRegistryText(HKEY_LOCAL_MACHINE, key + "\\Install", "Legacy", "1");
  WriteRegistryText(HKEY_LOCAL_MACHINE, key + "\\Legacy_Files", "C:\\legacy.dll", "1");
  WriteRegistryText(HKEY_LOCAL_MACHINE, key + "\\Legacy_Files", " ", "1");
  WriteRegistryDword(HKEY_LOCAL_MACHINE, key + "\\Legacy_Files", "C:\\number.dll", 1);
  const std::string legacyFile =
      SystemPath(SystemPath::kSystemDirectory).GetFullPath() + "\\Cvnfiles.log";
  machine_.WriteFile(legacyFile, "[Legacy_Reg]\nHKLM\\Software\\Legacy=2\n");

  UninstallLog log(2);
  log.setQualifier("Q");
  log.Load(true, true);
  EXPECT_EQ(Keys(log, "Legacy_Files"), Names{"C:\\legacy.dll"});
  EXPECT_EQ(Keys(log, "Legacy_Reg"), Names{"HKLM\\Software\\Legacy"});
  EXPECT_EQ(log.GetValue("Legacy_Special", "InstalledBy"), "Q");
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, key));
  EXPECT_FALSE(machine_.FileExists(legacyFile));
  // Saved at once, with what was imported.
  EXPECT_NE(machine_.ReadFile(LogFile()).find("[Legacy_Files]\r\nC:\\legacy.dll=1\r\n"),
            std::string::npos);
}

}  // namespace
