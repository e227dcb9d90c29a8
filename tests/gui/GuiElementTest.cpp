/*
 * Loads small XML templates through the real loader and checks the ControlTemplate and the data
 * record made for each element. LoadRoot writes the elements into uninstall.xml, loads it and
 * hands back the ROOT list, whose entries follow the order of the XML. Data then casts an entry's
 * record to the type the element should have produced. The records are owned by the fixture's
 * records_, so the pointers in the list are valid only while that vector keeps them.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TemplateFixture.h"

namespace {

using namespace winsim::testing;
using Rows = std::vector<CStdString>;

// Each test loads its elements once and then reads them by position, after an ASSERT on the list
// size that keeps the indexing in range.
class GuiElementTest : public TemplateFixture {
 protected:
  // Loads a main file whose root holds the elements; the template of that list.
  const ControlTemplateList& LoadRoot(const std::string& elements) {
    // The reference returned below points into templates_, so it holds only until the ROOT entry
    // is removed. If ROOT is missing, a static empty list stands in, because a reference to a
    // local one would dangle.
    WriteConfig("uninstall.xml", "<GUI>" + elements + "</GUI>");
    EXPECT_TRUE(Load());
    static const ControlTemplateList kNone;
    const ControlTemplateList* root = Template("ROOT");
    return root ? *root : kNone;
  }
  template <class T>
  static T* Data(const ControlTemplate& control) {
    // The cast gives null when the element produced another record type, so it checks the type as
    // well as reaching the fields.
    return dynamic_cast<T*>(control.data);
  }
};

// TYPE picks the kind in any case, and an unknown TYPE gives a plain button. A browse button
// without WILDCARD gets *.*.
TEST_F(GuiElementTest, ButtonKindsAndFlags) {
  const ControlTemplateList& list = LoadRoot(
      "<Button ID=\"a\" DEFAULT=\"false\"><CAPTION>%Hello%</CAPTION>"
      "<CAPTIONCLICKED>down</CAPTIONCLICKED></Button>"
      "<Button ID=\"b\" TYPE=\"other\" FORMAT=\"nonsimple\"/>"
      "<Button ID=\"c\" TYPE=\"filebrowse\" EDITBOXID=\"e\"/>"
      "<Button ID=\"d\" TYPE=\"PrinterBrowse\" "
      "EDITBOXID=\"e\"><WILDCARD>*.log</WILDCARD></Button>");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].kind, kKindButton);
  ButtonData* a = Data<ButtonData>(list[0]);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->defaultButton);  // presence counts
  EXPECT_TRUE(a->simpleFormat);
  EXPECT_EQ(a->GetCaption(2), "down");
  // No caption was given for state 1, so the normal caption answers, already translated from
  // %Hello%.
  EXPECT_EQ(a->GetCaption(1), "Hello");
  EXPECT_EQ(list[1].kind, kKindButton);
  EXPECT_FALSE(Data<ButtonData>(list[1])->simpleFormat);
  EXPECT_FALSE(Data<ButtonData>(list[1])->defaultButton);
  EXPECT_EQ(list[2].kind, kKindFileBrowse);
  EXPECT_EQ(Data<BrowseButtonData>(list[2])->wildcard, "*.*");
  EXPECT_EQ(Data<BrowseButtonData>(list[2])->editBoxId, "e");
  EXPECT_EQ(list[3].kind, kKindPrinterBrowse);
  EXPECT_EQ(Data<BrowseButtonData>(list[3])->wildcard, "*.log");
}

// DATA rows are taken for a menu and for an unknown TYPE, but not for the script type, whose list
// stays empty here. The tag names inside DATA play no part, and a second DATA block appends its
// rows to the first.
TEST_F(GuiElementTest, ListSourcesByType) {
  const ControlTemplateList& list = LoadRoot(
      "<ListBox ID=\"s\" TYPE=\"script\"><DATA><I>x</I></DATA></ListBox>"
      "<ComboBox ID=\"o\" TYPE=\"unknown\"><DATA><I>%Hello%</I></DATA><DATA><J>two</J></DATA>"
      "<COLUMNS><C>Name</C><C>%Hello%, 80</C></COLUMNS><ItemImages><M>On, on.bmp</M>"
      "<M>a,b,c</M></ItemImages><SKIPHIGHLIGHT>true</SKIPHIGHLIGHT></ComboBox>"
      "<MENU ID=\"m\"><DATA><I>first</I></DATA></MENU>");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_TRUE(Data<BoxData>(list[0])->GetItems().empty());
  BoxData* other = Data<BoxData>(list[1]);
  EXPECT_EQ(other->GetItems(), (Rows{"Hello", "two"}));
  EXPECT_TRUE(other->GetFlag());
  ASSERT_EQ(other->GetColumns().size(), 2u);
  EXPECT_EQ(other->GetColumns()[0].title, "Name");
  // A column without a number after the comma has width -1; "%Hello%, 80" gives the translated
  // title and 80.
  EXPECT_EQ(other->GetColumns()[0].width, -1);
  EXPECT_EQ(other->GetColumns()[1].title, "Hello");
  EXPECT_EQ(other->GetColumns()[1].width, 80);
  ASSERT_EQ(other->GetImages().size(), 2u);
  EXPECT_EQ(other->GetImages()[0].key, "On");
  EXPECT_EQ(other->GetImages()[0].fileName, "on.bmp");
  // An entry with three parts is logged but still takes its place in the list, with an empty key.
  EXPECT_EQ(other->GetImages()[1].key, "");
  EXPECT_TRUE(Logged("GuiElement::ParseItemImageInfoError Parsing a,b,c"));
  EXPECT_EQ(Data<BoxData>(list[2])->GetItems(), Rows{"first"});
}

// The ID main, in any case, gives a Window or a Splitter the default frame style 0x20400E40. The
// gauge comes first with its own size and style so that values leaking into the next element would
// show.
TEST_F(GuiElementTest, MainWindowStyleAndTheResetOfWindows) {
  const ControlTemplateList& list = LoadRoot(
      "<GAUGE ID=\"g\"><SIZE>10,10</SIZE><STYLE>GA_SMOOTH</STYLE></GAUGE>"
      "<Window ID=\"plain\"><GAUGE ID=\"x\"/></Window>"
      "<Window ID=\"main\"><PROPERTIES><TITLE>%Title%</TITLE><BGCOLOR>1,2,3</BGCOLOR>"
      "</PROPERTIES><PROPERTIES><TITLE>ignored</TITLE></PROPERTIES></Window>"
      "<Splitter ID=\"MAIN\"><SASH>40</SASH><MODE>SPLIT_HORIZONTAL</MODE></Splitter>"
      "<Splitter ID=\"s\"><STYLE>SP_3D</STYLE></Splitter>");
  // The gauge x is not counted, because it belongs to the template of its own Window.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].style, 0x20);
  EXPECT_EQ(Data<ControlData>(list[0])->GetText(), "GAUGE");
  // A Window without PROPERTIES takes nothing over from the element before it.
  EXPECT_EQ(list[1].style, -1);
  EXPECT_EQ(list[1].width, -1);
  EXPECT_EQ(list[2].style, 0x20400E40);
  WindowData* main = Data<WindowData>(list[2]);
  // Only the first PROPERTIES block is used; the title in the second has no effect.
  EXPECT_EQ(main->GetText(), "Remove the suite");
  EXPECT_EQ(main->windowName, "main");
  EXPECT_TRUE(main->background == TemplateColour::Rgb(1, 2, 3));
  EXPECT_TRUE(main->foreground == TemplateColour::Rgb(255, 255, 255));
  EXPECT_EQ(list[3].style, 0x20400E40);
  SplitterData* splitter = Data<SplitterData>(list[3]);
  EXPECT_EQ(splitter->sashPosition, 40);
  EXPECT_EQ(splitter->mode, 1);
  EXPECT_EQ(list[4].style, 0x300);
  // Without a MODE the splitter reports -1, not the 1 that the splitter before it took from
  // SPLIT_HORIZONTAL.
  EXPECT_EQ(Data<SplitterData>(list[4])->mode, -1);
}

// An edit box uses two texts: the mask goes to the template's text and the caption to the
// record's, while MAXSIZE becomes the record's number. A static text leaves the template's text
// empty.
TEST_F(GuiElementTest, TextsMasksAndSizes) {
  const ControlTemplateList& list = LoadRoot(
      "<EditBox ID=\"e\"><MASK>IP</MASK><MAXSIZE>15</MAXSIZE><CAPTION>1.2.3.4</CAPTION></EditBox>"
      "<StaticText ID=\"t\"><FORCEHTML>true</FORCEHTML><CAPTION>%Hello%</CAPTION></StaticText>"
      "<Tree ID=\"tree\" ROOTNAME=\"%Software%\"/><CheckBox "
      "ID=\"c\"><CAPTION>c</CAPTION></CheckBox>");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].text, "IP");
  EXPECT_EQ(list[0].data->GetData(), 15);
  EXPECT_EQ(list[0].data->GetText(), "1.2.3.4");
  EXPECT_EQ(list[1].text, "");
  EXPECT_TRUE(Data<TextData>(list[1])->forceHtml);
  EXPECT_EQ(list[1].data->GetText(), "Hello");
  // ROOTNAME is stored as written, percent signs included, although the language file has a text
  // for Software.
  EXPECT_EQ(Data<TreeControlData>(list[2])->rootName, "%Software%");
  EXPECT_EQ(list[3].kind, kKindCheckBox);
  EXPECT_EQ(list[3].data->GetText(), "c");
}

}  // namespace
