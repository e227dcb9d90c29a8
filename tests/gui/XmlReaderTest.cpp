/*
 * Writes short XML texts to a file on the simulated machine, parses them with XmlReader and checks
 * the resulting element tree. For malformed input it checks the null result and the log line
 * instead. The reader and the elements meet in the fixture's Read, which stores the text, opens
 * the file and returns the root.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LoggedMachineFixture.h"
#include "gui/XmlReader.h"

namespace {

using namespace winsim::testing;

const char kFile[] = "C:\\Suite\\Config\\test.xml";

class XmlReaderTest : public LoggedMachineFixture {
 protected:
  // The reader is constructed before the text is written, so the file is opened again here, after
  // the write and before Parse.
  XmlElement* Read(XmlReader& reader, const std::string& text) {
    machine_.WriteFile(kFile, text);
    reader.Open(kFile);
    return reader.Parse();
  }
};

TEST_F(XmlReaderTest, BuildsTheTreeWithAttributesAndTrimmedText) {
  XmlReader reader(kFile);
  // The comment and the entity split the window's text into "  x ", " y ", "&" and " z  ", which
  // gives "xy&z" after trimming. ID and id are different names to XML, so the file is well formed,
  // but they share one entry in the element.
  XmlElement* root = Read(reader,
                          "<?xml version=\"1.0\"?>\n<GUI a=\"1\">\n"
                          "  <Window ID=\"one\" id=\"two\" Size=\"s\">  x <!-- c --> y &amp; z  "
                          "</Window>\n  <Include>more.xml</Include>\n</GUI>\n");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetName(), "GUI");
  EXPECT_EQ(root->GetParent(), nullptr);
  std::vector<XmlElement*> children;
  ASSERT_EQ(root->GetChildren(children), 2);
  XmlElement* window = children[0];
  EXPECT_EQ(window->GetParent(), root);
  // A later attribute of the same name replaces the earlier; lookups ignore case.
  ASSERT_NE(window->FindAttribute("ID"), nullptr);
  EXPECT_EQ(*window->FindAttribute("Id"), "two");
  XmlElement::AttributeMap attributes;
  EXPECT_EQ(window->GetAttributes(attributes), 2);
  // Each piece of text is trimmed before it is appended: blanks beside the splits vanish.
  EXPECT_EQ(window->GetText(), "xy&z");
  EXPECT_EQ(children[1]->GetText(), "more.xml");
}

TEST_F(XmlReaderTest, KeepsTheUtf8BytesAsDelivered) {
  XmlReader reader(kFile);
  // The attribute holds the raw bytes C3 A4 and the text holds character reference 228, the same
  // character, so both must come out as the same two UTF-8 bytes.
  XmlElement* root = Read(reader, "<GUI T=\"\xC3\xA4\">&#228;</GUI>");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(*root->FindAttribute("t"), "\xC3\xA4");
  EXPECT_EQ(root->GetText(), "\xC3\xA4");
}

TEST_F(XmlReaderTest, MalformedFilesGiveNoTreeAndTheParsersPlace) {
  // Lines and columns in the log count from 1. The second text is 21 characters long, so its
  // missing end tag is reported at column 22, just past the end.
  struct Case {
    const char* text;
    const char* logged;
  } cases[] = {
      {"<GUI>\n  <Window ID=\"a\">\n</GUI>\n",
       "XmlReader::Parse: C:\\Suite\\Config\\test.xml(3, 3): mismatched tag"},
      {"<GUI><Window ID=\"a\"/>",
       "XmlReader::Parse: C:\\Suite\\Config\\test.xml(1, 22): no element found"},
      {"", "XmlReader::Parse: C:\\Suite\\Config\\test.xml(1, 1): no element found"},
      {"<GUI/><Second/>",
       "XmlReader::Parse: C:\\Suite\\Config\\test.xml(1, 7): junk after document element"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ClearLog();
    XmlReader reader(kFile);
    EXPECT_EQ(Read(reader, c.text), nullptr);
    EXPECT_EQ(LogLines(), std::vector<std::string>{c.logged});
  }
}

// Unlike an empty file, which logs "no element found", a file that does not exist is passed over
// silently.
TEST_F(XmlReaderTest, MissingFileGivesNoTreeWithoutALogLine) {
  XmlReader reader("C:\\Suite\\Config\\missing.xml");
  EXPECT_EQ(reader.Parse(), nullptr);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(XmlReaderTest, CopyFromSharesTheChildren) {
  XmlReader reader(kFile);
  XmlElement* root = Read(reader, "<GUI a=\"1\">t<x/><y/></GUI>");
  ASSERT_NE(root, nullptr);
  XmlElement copy("old");
  // Set beforehand to show that CopyFrom replaces the attributes instead of merging them: b must
  // be gone afterwards.
  copy.SetAttribute("b", "2");
  copy.CopyFrom(*root);
  EXPECT_EQ(copy.GetName(), "GUI");
  EXPECT_EQ(copy.GetText(), "t");
  EXPECT_EQ(copy.FindAttribute("b"), nullptr);
  EXPECT_EQ(copy.Children(), root->Children());
}

}  // namespace
