#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TemplateFixture.h"

namespace {

using namespace winsim::testing;
using Names = std::vector<std::string>;

class TemplateLoadingTest : public TemplateFixture {};

const char kWindowA[] = "<Window ID=\"A\"><GAUGE ID=\"a1\"/></Window>";

TEST_F(TemplateLoadingTest, RootNameGuiInAnyCaseOnly) {
  WriteConfig("uninstall.xml", "<gui><GAUGE ID=\"g\"/></gui>");
  EXPECT_TRUE(Load());
  EXPECT_EQ(ElementNames("ROOT"), Names{"g"});

  WriteConfig("other.xml", "<Secondary><GAUGE ID=\"g\"/></Secondary>");
  EXPECT_FALSE(Load("other.xml"));
  EXPECT_TRUE(Logged("BaseApp::BuildTemplates: Invalid XmlElement."));

  WriteConfig("empty.xml", "");
  EXPECT_FALSE(Load("empty.xml"));
  EXPECT_FALSE(Load("missing.xml"));
  EXPECT_TRUE(
      Logged("BaseApp::BuildTemplates: XML file does not exist: C:\\Suite\\Config\\missing.xml"));
}

TEST_F(TemplateLoadingTest, WindowsBecomeTemplatesAtAnyDepth) {
  WriteConfig("uninstall.xml",
              "<GUI><Window ID=\"Outer\"><Window ID=\"Middle\"><Window ID=\"Inner\">"
              "<GAUGE ID=\"deep\"/></Window><StaticBox ID=\"m\"/></Window></Window>"
              "<Window ID=\"Empty\"/><Window ID=\"twice\"><GAUGE ID=\"first\"/></Window>"
              "<Window ID=\"TWICE\"><GAUGE ID=\"second\"/></Window></GUI>");
  ASSERT_TRUE(Load());
  EXPECT_EQ(ElementNames("ROOT"), (Names{"Outer", "Empty", "twice", "TWICE"}));
  EXPECT_EQ(ElementNames("Outer"), Names{"Middle"});
  EXPECT_EQ(ElementNames("Middle"), (Names{"Inner", "m"}));
  EXPECT_EQ(ElementNames("Inner"), Names{"deep"});
  // A Window without controls is an element of its parent but no template; a later template
  // of the same name (in another case) replaces the earlier.
  EXPECT_EQ(TemplateNames(), (Names{"INNER", "MIDDLE", "OUTER", "ROOT", "TWICE"}));
  EXPECT_EQ(ElementNames("twice"), Names{"second"});
}

TEST_F(TemplateLoadingTest, IncludesBringWindowsInAfterTheOwnChildren) {
  WriteConfig("uninstall.xml",
              "<GUI><Include>one.xml</Include><Include>two.xml</Include>"
              "<Window ID=\"Own\"><GAUGE ID=\"o\"/></Window>"
              "<Include>gui.xml</Include><Include>missing.xml</Include></GUI>");
  WriteConfig("one.xml",
              "<Secondary><GAUGE ID=\"stray\"/><Window ID=\"One\"><GAUGE ID=\"x\"/></Window>"
              "<Include>three.xml</Include></Secondary>");
  WriteConfig("two.xml",
              "<secondary><Window ID=\"Own\"><GAUGE ID=\"replaced\"/></Window></secondary>");
  WriteConfig("three.xml",
              "<Secondary><Window ID=\"Three\"><GAUGE ID=\"t\"/></Window></Secondary>");
  WriteConfig("gui.xml", "<GUI><Window ID=\"Ignored\"><GAUGE ID=\"i\"/></Window></GUI>");
  ASSERT_TRUE(Load());
  // The included Own comes after the main file's own Own and replaces it; a control directly
  // under Secondary and a file whose root is GUI contribute nothing.
  EXPECT_EQ(ElementNames("Own"), Names{"replaced"});
  EXPECT_EQ(TemplateNames(), (Names{"ONE", "OWN", "ROOT", "THREE"}));
  EXPECT_EQ(ElementNames("ROOT"), Names{"Own"});
}

TEST_F(TemplateLoadingTest, CyclicIncludesAreSkippedOnceAFileIsInItsOwnChain) {
  WriteConfig(
      "uninstall.xml",
      "<GUI><Include>a.xml</Include><Include>B.XML</Include><Include>uninstall.xml</Include>"
      "</GUI>");
  WriteConfig("a.xml",
              std::string("<Secondary>") + kWindowA + "<Include>b.xml</Include></Secondary>");
  WriteConfig("b.xml",
              "<Secondary><Window ID=\"B\"><GAUGE ID=\"b1\"/><Include>x</Include></Window>"
              "<Include>A.xml</Include><Include>b.xml</Include></Secondary>");
  ASSERT_TRUE(Load());
  // The main file has no controls of its own: no ROOT.
  EXPECT_EQ(TemplateNames(), (Names{"A", "B"}));
  EXPECT_TRUE(
      Logged("GuiElement::LoadTemplate: C:\\Suite\\Config\\A.xml is already being "
             "included, skipped."));
  EXPECT_TRUE(
      Logged("GuiElement::LoadTemplate: C:\\Suite\\Config\\b.xml is already being "
             "included, skipped."));
  EXPECT_TRUE(
      Logged("GuiElement::LoadTemplate: C:\\Suite\\Config\\uninstall.xml is already "
             "being included, skipped."));
  // b.xml is included twice without a cycle (from a.xml and from the main file): both load,
  // so its own cyclic includes are skipped once per chain.
  int skippedA = 0;
  for (const std::string& line : LogLines())
    if (line.find("A.xml is already being included") != std::string::npos) ++skippedA;
  EXPECT_EQ(skippedA, 1);
}

TEST_F(TemplateLoadingTest, FilesThatIncludeTheNextTwiceStopAtTheBudgetWithOneLine) {
  // 14 levels, each including the next file twice: 2^15 - 2 reads, were they not counted.
  WriteConfig("uninstall.xml", "<GUI><Include>l1.xml</Include><Include>l1.xml</Include></GUI>");
  for (int level = 1; level <= 14; ++level) {
    const std::string n = std::to_string(level);
    const std::string next = "<Include>l" + std::to_string(level + 1) + ".xml</Include>";
    WriteConfig("l" + n + ".xml", "<Secondary><Window ID=\"W" + n + "\"><GAUGE ID=\"g" + n +
                                      "\"/></Window>" + (level < 14 ? next + next : "") +
                                      "</Secondary>");
  }
  ASSERT_TRUE(Load());
  // The walk goes level by level: levels 1 to 7 take 254 reads, level 8 the last two.
  EXPECT_EQ(TemplateNames(), (Names{"W1", "W2", "W3", "W4", "W5", "W6", "W7", "W8"}));
  EXPECT_EQ(ElementNames("W8"), Names{"g8"});
  int budgetLines = 0;
  for (const std::string& line : LogLines())
    if (line.find("include budget") != std::string::npos) ++budgetLines;
  EXPECT_EQ(budgetLines, 1);
  EXPECT_TRUE(
      Logged("GuiElement::LoadTemplate: include budget of 256 files spent at "
             "C:\\Suite\\Config\\l8.xml, skipped."));
}

TEST_F(TemplateLoadingTest, MalformedFiles) {
  WriteConfig("uninstall.xml", "<GUI><Window ID=\"W\"><GAUGE ID=\"g\"/></Window>");
  EXPECT_FALSE(Load());
  EXPECT_TRUE(templates_.empty());
  EXPECT_TRUE(
      Logged("XmlReader::Parse: C:\\Suite\\Config\\uninstall.xml(1, 45): no element found"));

  // A malformed included file fails the load, with the parser's line and the file named: its
  // pages would stand blank. The windows after it are not loaded.
  ClearLog();
  WriteConfig("uninstall.xml", std::string("<GUI>") + kWindowA +
                                   "<Include>bad.xml</Include><Include>good.xml</Include></GUI>");
  WriteConfig("bad.xml", "<Secondary><Window ID=\"Bad\"><GAUGE ID=\"b\"/></Secondary>");
  WriteConfig("good.xml", "<Secondary><Window ID=\"Good\"><GAUGE ID=\"g\"/></Window></Secondary>");
  EXPECT_FALSE(Load());
  EXPECT_EQ(TemplateNames(), (Names{"A", "ROOT"}));
  EXPECT_EQ(LogLines(),
            (Names{"XmlReader::Parse: C:\\Suite\\Config\\bad.xml(1, 46): mismatched tag",
                   "GuiElement::LoadTemplate: C:\\Suite\\Config\\bad.xml is damaged."}));
}

TEST_F(TemplateLoadingTest, FailingElementsStopTheirListAndTheLoad) {
  struct Case {
    const char* element;
    const char* logged;
  } cases[] = {
      {"<GAUGE/>", "Parsing GUI elements: Missing id attribute for a Window Element."},
      {"<Button ID=\"b\" TYPE=\"dirbrowse\"/>",
       "Parsing GUI elements: Missing an editBoxId attribute for a browse type button element."},
      {"<StaticText ID=\"t\"><TEXTFILE>missing.txt</TEXTFILE><CAPTION>x</CAPTION></StaticText>",
       "Parsing GUI elements: Text file not found:missing.txt"},
      {"<GAUGE ID=\"p\"><POSITION>10</POSITION></GAUGE>",
       "Parsing GUI elements: Position property is not defined correctly."},
      {"<Window ID=\"w\"><PROPERTIES><IMAGE>logo.gif</IMAGE></PROPERTIES><GAUGE "
       "ID=\"x\"/></Window>",
       "Parsing GUI elements: Image format not supported: GIF(Filename: logo.gif)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    templates_.clear();
    records_.clear();
    ClearLog();
    WriteConfig("uninstall.xml", std::string("<GUI><GAUGE ID=\"before\"/>") + c.element +
                                     "<GAUGE ID=\"after\"/>" + kWindowA + "</GUI>");
    EXPECT_FALSE(Load());
    // The templates before the failing element are stored; it and everything after are not,
    // and only their records remain.
    EXPECT_EQ(ElementNames("ROOT"), Names{"before"});
    EXPECT_EQ(Template("A"), nullptr);
    ASSERT_EQ(records_.size(), 1u);
    EXPECT_EQ(Template("ROOT")->at(0).data, records_[0].get());
    EXPECT_TRUE(Logged(c.logged));
  }
}

TEST_F(TemplateLoadingTest, TheDemoTemplatesLoad) {
  const std::string config =
      std::string(DEMO_DIR) + "/machine/drive_c/Program Files/Corvane/Printer Suite/Config/";
  for (const char* name : {"uninstall.xml", "pages.xml", "dialogs.xml"})
    WriteConfig(name, ReadHostFile(config + name));
  ASSERT_TRUE(Load());
  EXPECT_EQ(ElementNames("ROOT"), (Names{"MAIN", "SelectPage", "ProgressPage", "FinishPage"}));
  EXPECT_EQ(ElementNames("MAIN"),
            (Names{"Heading", "PageArea", "ButtonLine", "Back", "Next", "Finish", "Cancel"}));
  EXPECT_EQ(ElementNames("PageArea"), Names{"WelcomePage"});
  EXPECT_EQ(TemplateNames(),
            (Names{"DRIVERDIALOG", "FINISHPAGE", "MAIN", "OPTIONSDIALOG", "PAGEAREA",
                   "PROGRESSPAGE", "ROOT", "SELECTPAGE", "WELCOMEPAGE"}));
  const ControlTemplate& main = Template("ROOT")->at(0);
  EXPECT_EQ(main.kind, kKindWindow);
  EXPECT_EQ(main.style, 0x20400E40);
  EXPECT_EQ(main.width, 540);
  // Every record belongs to the caller, one per element.
  size_t elements = 0;
  for (const auto& entry : templates_) elements += entry.second.size();
  EXPECT_EQ(records_.size(), elements);
}

}  // namespace
