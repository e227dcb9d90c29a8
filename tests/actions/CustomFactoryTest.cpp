/*
 * Checks how the custom action factory turns component file lines into actions, from the keyword
 * table up to whole lists that pull in other sections. The first tests read the table directly;
 * the next build single actions from its rows and compare weights and log lines. The list tests
 * feed lines through an in-memory source into getActionList, whose virtual call to makeAction
 * lands in a factory that turns Step lines into named actions. The names left in the set then show
 * which lines were reached and in what order, and the log shows why others were not.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "TestActions.h"
#include "actions/CustomFactory.h"

namespace {

using namespace winsim::testing;
using actions_test::ScriptedAction;
using Lines = std::vector<std::string>;

// Both sides are vectors of pairs, so a moved row, an extra row or a changed count fails the
// comparison just as a missing keyword does. A change to the factory's table needs the same change
// here, at the same position.
TEST(CustomFactoryKeywords, EveryKeywordInTestOrderWithItsParameterCount) {
  const std::vector<std::pair<std::string, size_t>> expected = {{"File", 6},
                                                                {"EnvVariable", 5},
                                                                {"IniFile", 6},
                                                                {"Monitor", 4},
                                                                {"MsiPackage", 2},
                                                                {"Mutex", 3},
                                                                {"Reboot", 0},
                                                                {"RegisterFont", 2},
                                                                {"RegistryEntry", 8},
                                                                {"RunProgram", 4},
                                                                {"RunProgramAsUser", 4},
                                                                {"RunLibFunction", 3},
                                                                {"Scan", 1},
                                                                {"Shortcut", 8},
                                                                {"Service", 8},
                                                                {"TextFile", 4},
                                                                {"Unzip", 3},
                                                                {"CopyInf", 4},
                                                                {"Port", 8},
                                                                {"PostMessage", 3},
                                                                {"BidiUnst", 1},
                                                                {"Wait", 2},
                                                                {"WindowsMessage", 2},
                                                                {"CabFile", 6}};
  std::vector<std::pair<std::string, size_t>> table;
  for (const ActionKeyword& row : CustomFactory::keywords())
    table.emplace_back(row.keyword, row.parameterCount);
  EXPECT_EQ(table, expected);
}

// RunProgramAs lies between two real keywords, RunProgram and RunProgramAsUser, and must match
// neither. GoToSection has no row either: getActionList acts on it while it walks the lines.
TEST(CustomFactoryKeywords, KeywordsAreFoundWithoutRegardToCaseAndOnlyWhole) {
  struct Case {
    const char* keyword;
    const char* found;
  };
  const Case cases[] = {{"file", "File"},
                        {"FILE", "File"},
                        {"Files", nullptr},
                        {"runprogramasuser", "RunProgramAsUser"},
                        {"RunProgramAs", nullptr},
                        {"GoToSection", nullptr},
                        {"", nullptr}};
  for (const Case& c : cases) {
    const ActionKeyword* row = CustomFactory::findKeyword(c.keyword);
    if (c.found) {
      ASSERT_NE(row, nullptr) << c.keyword;
      EXPECT_STREQ(row->keyword, c.found);
    } else {
      EXPECT_EQ(row, nullptr) << c.keyword;
    }
  }
}

// Short lists are padded with empty strings and long ones lose their tail. Port takes 8, so three
// given values gain five empty ones; Wait takes 2, so c, d and e are dropped; Reboot takes none
// and ends up empty.
TEST(CustomFactoryKeywords, ParametersAreBroughtToTheClassesCount) {
  struct Case {
    const char* keyword;
    std::vector<CStdString> given;
    std::vector<CStdString> fitted;
  };
  const Case cases[] = {
      {"Port", {"Add", "LPT9:", "Local Port"}, {"Add", "LPT9:", "Local Port", "", "", "", "", ""}},
      {"Wait", {"a", "b", "c", "d", "e"}, {"a", "b"}},
      {"Reboot", {"whatever"}, {}},
  };
  for (const Case& c : cases) {
    // The lookup result is dereferenced directly, so a keyword used in these cases has to be in
    // the table.
    EXPECT_EQ(FitParameters(c.given, CustomFactory::findKeyword(c.keyword)->parameterCount),
              c.fitted)
        << c.keyword;
  }
}

class CustomFactoryTest : public LoggedMachineFixture {};

// A row without a builder (a class this build does not carry) says so, an unknown keyword stays
// silent.
TEST_F(CustomFactoryTest, ARowWithoutABuilderIsLoggedAsNotAvailable) {
  // The null third member is the missing builder. The row goes straight to build, so Fax needs no
  // place in the real table.
  const ActionKeyword notCarried = {"Fax", 2, nullptr};
  EXPECT_EQ(CustomFactory::build(notCarried, {"a", "b"}), nullptr);
  EXPECT_EQ(LogLines(),
            Lines{"CustomFactory::makeAction: Fax actions are not available in this build"});
  // Without this the Fax line would still be in the log and the check for silence below would
  // fail.
  ClearLog();
  EXPECT_EQ(CustomFactory().makeAction("Files", {}), nullptr);
  EXPECT_TRUE(LogLines().empty());
}

// Every keyword builds its class, with the weight of the keyword table. The weights that follow
// the parameters (File, RunProgram, RunProgramAsUser, Service, Unzip) have tests of their own.
TEST_F(CustomFactoryTest, EveryKeywordBuildsItsActionWithTheTablesWeight) {
  const std::map<std::string, int> weights = {
      {"EnvVariable", 1},    {"IniFile", 1},        {"Monitor", 5},      {"MsiPackage", 1},
      {"Mutex", 0},          {"Reboot", 0},         {"RegisterFont", 1}, {"RegistryEntry", 1},
      {"RunLibFunction", 0}, {"Scan", 0},           {"Shortcut", 1},     {"TextFile", 1},
      {"CopyInf", 0},        {"Port", 0},           {"PostMessage", 0},  {"BidiUnst", 20},
      {"Wait", 0},           {"WindowsMessage", 0}, {"CabFile", 0}};
  // These five are only required to build here. A keyword found neither in this list nor in the
  // weights map fails the test, so a new table row cannot slip in without a decision about its
  // weight.
  const std::vector<std::string> weighedByParameters = {"File", "RunProgram", "RunProgramAsUser",
                                                        "Service", "Unzip"};
  CustomFactory factory;
  for (const ActionKeyword& row : CustomFactory::keywords()) {
    // The same two parameters go to each keyword, whatever its count, so an action must be built
    // from too few (File takes 6) as well as too many (Reboot takes 0).
    std::unique_ptr<Action> action = factory.makeAction(row.keyword, {"Delete", "C:\\none.txt"});
    ASSERT_NE(action, nullptr) << row.keyword;
    const auto weight = weights.find(row.keyword);
    if (weight != weights.end())
      EXPECT_EQ(action->getWeight(), weight->second) << row.keyword;
    else
      EXPECT_NE(std::find(weighedByParameters.begin(), weighedByParameters.end(), row.keyword),
                weighedByParameters.end())
          << row.keyword << " has no weight in the test's table";
  }
}

// Component file sections given as action lines; a section named "Broken" cannot be read.
class FakeSource : public ActionSource {
 public:
  std::map<std::string, Lines> sections;
  // Keys and values by section, kept apart from the action lines: HasSection looks only here, so a
  // name present in sections alone does not exist for it.
  std::map<std::string, std::map<std::string, std::string>> values;

  bool GetActions(const CStdString& componentSection, const CStdString& section,
                  std::vector<CStdString>& lines, bool componentPrefix) override {
    const std::string name = componentPrefix ? componentSection + section : section;
    if (name == "Broken") return false;
    // An unknown section still reads successfully and leaves the lines untouched, which is how a
    // missing section differs from the unreadable Broken one.
    const auto found = sections.find(name);
    if (found != sections.end()) lines.assign(found->second.begin(), found->second.end());
    return true;
  }
  bool HasSection(const CStdString& section) const override { return values.count(section) > 0; }
  CStdString GetValue(const CStdString& section, const CStdString& key) const override {
    const auto found = values.find(section);
    if (found == values.end()) return CStdString();
    const auto value = found->second.find(key);
    return value == found->second.end() ? CStdString() : CStdString(value->second);
  }
  CStdString GetFileName() const override { return "C:\\Suite\\comp.cif"; }
};

// Builds "Step" lines as scripted actions named by their parameters.
class StepFactory : public CustomFactory {
 public:
  std::unique_ptr<Action> makeAction(const CStdString& keyword,
                                     std::vector<CStdString> parameters) override {
    if (keyword.CompareNoCase("Step") != 0) return CustomFactory::makeAction(keyword, parameters);
    std::string name;
    // The plus sign keeps parameter borders visible, since a quoted parameter may itself hold a
    // comma: c,d and e give c,d+e.
    for (const CStdString& parameter : parameters) name += (name.empty() ? "" : "+") + parameter;
    return std::make_unique<ScriptedAction>(name, nullptr, ScriptedAction::Script{});
  }
};

// Googletest makes a new fixture for each test, so source, factory and set start empty there.
// Loops inside one test share them and must clear what they check.
class ActionListTest : public LoggedMachineFixture {
 protected:
  // The names of the set's actions.
  Lines Built() const {
    // The cast below is unchecked, so this may be called only while the set holds nothing but
    // actions built from Step lines.
    Lines names;
    for (size_t i = 0; i < set_.size(); ++i)
      names.push_back(static_cast<ScriptedAction&>(set_.at(i)).Name());
    return names;
  }
  // The prefix flag makes the source read Comp_Actions, while log lines name the section as
  // passed, _Actions.
  bool List() { return factory_.getActionList(set_, "Comp", "_Actions", cif_, true); }

  FakeSource cif_;
  StepFactory factory_;
  ActionSet set_;
};

// Blanks around a field and the quotes go, a comma inside quotes stays, and the keyword may be
// quoted too.
TEST_F(ActionListTest, LinesAreSplitIntoKeywordAndParameters) {
  cif_.sections["Comp_Actions"] = {"Step,a,b", "  step, \"c,d\" ,e", "\"Step\",\"f\""};
  EXPECT_TRUE(List());
  EXPECT_EQ(Built(), (Lines{"a+b", "c,d+e", "f"}));
}

// Naming Common twice is repetition, not a loop, because its first expansion has ended by then. A
// section that does not exist adds nothing and logs nothing.
TEST_F(ActionListTest, GoToSectionAddsTheSectionsActionsInPlaceEachTime) {
  cif_.sections["Comp_Actions"] = {"Step,a", "GoToSection,Common", "Step,b", "gotosection,Common",
                                   "GoToSection,Missing"};
  cif_.sections["Common"] = {"Step,c", "GoToSection,Deeper"};
  cif_.sections["Deeper"] = {"Step,d"};
  EXPECT_TRUE(List());
  EXPECT_EQ(Built(), (Lines{"a", "c", "d", "b", "c", "d"}));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(ActionListTest, AFanOutOfGoToSectionsEndsAtTheBudgetWithOneLine) {
  // Each of 24 levels names the next twice: 2^24 expansions, were they not counted.
  cif_.sections["Comp_Actions"] = {"Step,top", "GoToSection,L1", "Step,end"};
  for (int level = 1; level < 24; ++level) {
    const std::string next = "GoToSection,L" + std::to_string(level + 1);
    cif_.sections["L" + std::to_string(level)] = {"Step," + std::to_string(level), next, next};
  }
  cif_.sections["L24"] = {"Step,24"};
  EXPECT_TRUE(List());

  // Every expansion of the budget adds its section's step in place, depth first; the lines
  // outside GoToSection still count.
  const Lines built = Built();
  // Each expansion adds exactly one step, and top and end make the other two. It must be an
  // ASSERT, as the iterator range and back() below rely on this size.
  ASSERT_EQ(built.size(), 2u + CustomFactory::kGoToSectionBudget);
  Lines first{"top"};
  for (int level = 1; level <= 24; ++level) first.push_back(std::to_string(level));
  // After the first descent to 24, L23 names L24 again, then L22 names L23 again, which brings two
  // more 24s.
  first.insert(first.end(), {"24", "23", "24", "24"});
  EXPECT_EQ(Lines(built.begin(), built.begin() + static_cast<long>(first.size())), first);
  EXPECT_EQ(built.back(), "end");
  // L1 to L12 use 12 expansions, leaving 4084 of the 4095 in the tree under L13. The last L21 in
  // that tree is number 4081, so 4084 is the first L24 below its L23, and the second L24 is the
  // first one refused.
  EXPECT_EQ(LogLines(), Lines{"CustomFactory::getActionList: GoToSection budget of 4096 sections "
                              "spent at L24, further GoToSection lines skipped, Component=Comp, "
                              "Section=L23, CIF=C:\\Suite\\comp.cif"});
}

TEST_F(ActionListTest, AGoToSectionChainThatLeadsBackIntoItselfEnds) {
  cif_.sections["Comp_Actions"] = {"Step,a", "GoToSection,Loop", "Step,z"};
  cif_.sections["Loop"] = {"Step,l", "GoToSection,Inner", "GoToSection,Loop"};
  // LOOP differs from the open section Loop only in case and still counts as a return to it. The
  // starting section is on the path as well, under its full name Comp_Actions.
  cif_.sections["Inner"] = {"Step,i", "GoToSection,LOOP", "GoToSection,Comp_Actions"};
  EXPECT_TRUE(List());
  EXPECT_EQ(Built(), (Lines{"a", "l", "i", "z"}));
  const std::string where = ", Component=Comp, Section=";
  EXPECT_EQ(LogLines(),
            (Lines{"CustomFactory::getActionList: GoToSection LOOP leads back into itself, "
                   "skipped" +
                       where + "Inner, CIF=C:\\Suite\\comp.cif",
                   "CustomFactory::getActionList: GoToSection Comp_Actions leads back into "
                   "itself, skipped" +
                       where + "Inner, CIF=C:\\Suite\\comp.cif",
                   "CustomFactory::getActionList: GoToSection Loop leads back into itself, "
                   "skipped" +
                       where + "Loop, CIF=C:\\Suite\\comp.cif"}));
}

// The list stops at the first bad line, so a is kept and b is never built. GoToSection fails this
// way when it names no section.
TEST_F(ActionListTest, ALineThatMakesNoActionFailsTheListAndKeepsWhatCameBefore) {
  struct Case {
    Lines lines;
    const char* keyword;
  };
  const Case cases[] = {
      {{"Step,a", "Copy,x", "Step,b"}, "Copy"},
      {{"Step,a", "GoToSection", "Step,b"}, "GoToSection"},
      {{"Step,a", "Files,x", "Step,b"}, "Files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    set_.clear();
    ClearLog();
    cif_.sections["Comp_Actions"] = c.lines;
    EXPECT_FALSE(List());
    EXPECT_EQ(Built(), Lines{"a"});
    EXPECT_EQ(LogLines(),
              Lines{"CustomFactory::getActionList: Invalid action name " + std::string(c.keyword) +
                    ", Component=Comp, Section=_Actions, CIF=C:\\Suite\\comp.cif"});
  }
}

// The same read failure is passed over when a GoToSection line meets it, and the next line still
// runs, but it fails the call when Broken is the section asked for.
TEST_F(ActionListTest, AnUnreadableSectionFailsTheListButNotTheGoToSectionThatNamedIt) {
  cif_.sections["Comp_Actions"] = {"GoToSection,Broken", "Step,a"};
  EXPECT_TRUE(List());
  EXPECT_EQ(Built(), Lines{"a"});
  EXPECT_FALSE(factory_.getActionList(set_, "Comp", "Broken", cif_, false));
}

// The source has no values, so no service section exists. With no name given, the lookup message
// is absent and the text after "failed for" is blank; both cases end with the general invalid
// action line.
TEST_F(ActionListTest, AServiceCreateLineWithoutItsSectionFailsTheList) {
  struct Case {
    const char* line;
    Lines log;
  };
  const std::string where = ", Component=Comp, Section=_Actions, CIF=C:\\Suite\\comp.cif";
  const Case cases[] = {
      {"Service,Create",
       {"CustomFactory::getActionList: Create service failed for " + where,
        "CustomFactory::getActionList: Invalid action name Service" + where}},
      {"Service,create,Nowhere",
       {"CustomFactory::makeServiceAction: Service section does not exist, Section=Nowhere",
        "CustomFactory::getActionList: Create service failed for Nowhere" + where,
        "CustomFactory::getActionList: Invalid action name Service" + where}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ClearLog();
    cif_.sections["Comp_Actions"] = {c.line};
    EXPECT_FALSE(List());
    EXPECT_EQ(LogLines(), c.log);
  }
}

}  // namespace
