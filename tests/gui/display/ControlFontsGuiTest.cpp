#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <wx/fontenum.h>
#include <wx/html/winpars.h>
#include <wx/settings.h>

#include "WindowFixture.h"
#include "gui/CheckControls.h"
#include "gui/ControlFonts.h"
#include "gui/TextControls.h"

namespace {

using namespace winsim::testing;

// Faces of the host's fonts (Debian's DejaVu fonts).
constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kMono = "DejaVu Sans Mono";

// A face of the host's fonts other than the given one: the toolkit's own face may well be one of
// them, and a control that kept the toolkit's font must not pass for one given the language's.
std::string FaceOtherThan(const wxString& face) {
  return face.CmpNoCase(kSans) != 0 ? kSans : "DejaVu Serif";
}

// The face the toolkit gives for a wanted name: the name when it lists that face, else the
// first face it lists.
std::string FaceShownFor(const std::string& wanted) {
  const wxArrayString faces = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM);
  for (const wxString& face : faces)
    if (face.CmpNoCase(wanted) == 0) return wanted;
  return faces.empty() ? std::string() : faces[0].ToStdString();
}

// The normal and the fixed face of an HTML view.
std::pair<std::string, std::string> HtmlFaces(wxHtmlWindow* html) {
  wxHtmlWinParser* parser = html->GetParser();
  const int fixed = parser->GetFontFixed();
  parser->SetFontFixed(0);
  const std::string normalFace = parser->GetFontFace().ToStdString();
  parser->SetFontFixed(1);
  const std::string fixedFace = parser->GetFontFace().ToStdString();
  parser->SetFontFixed(fixed);
  return {normalFace, fixedFace};
}

TextWindow* LabelOf(wxWindow* button) {
  for (wxWindow* child : button->GetChildren())
    if (auto* label = dynamic_cast<TextWindow*>(child)) return label;
  return nullptr;
}

// The language texts name the faces; the fonts are made afresh for each test, as in a new
// process.
class ControlFontsGuiTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    ControlFonts::Reset();
  }
  void TearDown() override {
    ControlFonts::Reset();
    WindowFixture::TearDown();
  }

  void LoadLanguage(const std::string& code, const std::string& texts) {
    const std::string path = "C:\\Suite\\Config\\NLS\\" + code + ".nls";
    machine_.WriteFile(path, "[Global]\nHello=Hello\n" + texts);
    NlsFile::LoadFile(path.c_str(), code.c_str());
  }
  std::vector<wxWindow*> MakeAll(const std::string& elements) {
    WriteConfig("uninstall.xml", "<GUI>\n" + elements + "</GUI>\n");
    std::vector<wxWindow*> windows;
    if (App()->BuildTemplates(PathObject(std::string(kConfig) + "\\uninstall.xml")))
      CreateTemplateWindows(*App()->GetTemplate("ROOT"), parent_, App(), windows);
    return windows;
  }
};

TEST_F(ControlFontsGuiTest, EachKindCarriesTheFontItsKindTakes) {
  const std::string sans =
      FaceOtherThan(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName());
  LoadLanguage("en", "DefaultFont=" + sans + "\nFixedFont=" + kMono + "\n");
  const std::vector<wxWindow*> windows = MakeAll(
      " <AviWindow ID=\"Clip\"><SIZE>40,40</SIZE></AviWindow>\n"
      " <Button ID=\"Go\"><CAPTION>Go</CAPTION><SIZE>80,24</SIZE></Button>\n"
      " <CheckBox ID=\"Agree\"><CAPTION>%Hello%</CAPTION><SIZE>120,20</SIZE></CheckBox>\n"
      " <ComboBox ID=\"Choice\"><DATA><D>First|1</D></DATA></ComboBox>\n"
      " <Button ID=\"Computer\" TYPE=\"COMPUTERBROWSE\" "
      "EDITBOXID=\"Name\"><SIZE>80,24</SIZE></Button>\n"
      " <Button ID=\"Folder\" TYPE=\"DIRBROWSE\" EDITBOXID=\"Name\"><SIZE>80,24</SIZE></Button>\n"
      " <EditBox ID=\"Address\"><MASK>IPADDRESS</MASK><SIZE>120,22</SIZE></EditBox>\n"
      " <EditBox ID=\"Name\"><CAPTION>abc</CAPTION></EditBox>\n"
      " <Button ID=\"File\" TYPE=\"FILEBROWSE\" EDITBOXID=\"Name\"><SIZE>80,24</SIZE></Button>\n"
      " <GAUGE ID=\"Progress\"><SIZE>200,16</SIZE></GAUGE>\n"
      " <Grid ID=\"Table\"><SIZE>300,120</SIZE><COLUMNS><C>Item,100</C></COLUMNS></Grid>\n"
      " <ImageListBox ID=\"Languages\" TYPE=\"Language\"><SIZE>100,100</SIZE></ImageListBox>\n"
      " <ListBox ID=\"Names\"><SIZE>200,100</SIZE><DATA><D>one</D></DATA></ListBox>\n"
      " <MENU ID=\"Actions\"><DATA><D>print|Print</D></DATA></MENU>\n"
      " <Button ID=\"Printer\" TYPE=\"PRINTERBROWSE\" "
      "EDITBOXID=\"Name\"><SIZE>80,24</SIZE></Button>\n"
      " <RadioButton ID=\"One\"><STYLE>RB_GROUP</STYLE><SIZE>120,20</SIZE></RadioButton>\n"
      " <Splitter ID=\"Split\"><SASH>40</SASH><MODE>SPLIT_HORIZONTAL</MODE></Splitter>\n"
      " <StaticBox ID=\"Frame\"><CAPTION>%Hello%</CAPTION><SIZE>250,100</SIZE></StaticBox>\n"
      " <Window ID=\"Page\"><PROPERTIES><SIZE>100,50</SIZE></PROPERTIES></Window>\n"
      " <StaticText ID=\"Info\"><CAPTION>%Hello%</CAPTION><SIZE>200,20</SIZE></StaticText>\n"
      " <Tree ID=\"Choices\"><SIZE>200,150</SIZE></Tree>\n");
  ASSERT_EQ(windows.size(), 21u) << Log();

  // A plain button keeps the toolkit's font: the one a button made outside the factory has.
  ExtButton reference(parent_, wxID_ANY, nullptr, wxPoint(0, 0), wxSize(80, 24), 0);
  const wxFont toolkitFont = reference.GetFont();
  ASSERT_NE(toolkitFont.GetFaceName(), sans);
  const std::string fixedFace = FaceShownFor("Courier New");

  enum Font { kDefault, kFixed, kToolkit };
  const struct {
    const char* name;
    Font font;
  } cases[] = {
      {"Clip", kDefault},     {"Go", kToolkit},       {"Agree", kDefault},
      {"Choice", kDefault},   {"Computer", kDefault}, {"Folder", kDefault},
      {"Address", kFixed},    {"Name", kDefault},     {"File", kDefault},
      {"Progress", kDefault}, {"Table", kDefault},    {"Languages", kDefault},
      {"Names", kDefault},    {"Actions", kDefault},  {"Printer", kDefault},
      {"One", kDefault},      {"Split", kDefault},    {"Frame", kDefault},
      {"Page", kDefault},     {"Info", kDefault},     {"Choices", kDefault},
  };
  ASSERT_EQ(std::size(cases), windows.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    wxWindow* window = windows[i];
    ASSERT_NE(window, nullptr) << cases[i].name;
    EXPECT_EQ(WindowRegistry::GetWindowByName(cases[i].name), window) << cases[i].name;
    const wxFont font = window->GetFont();
    switch (cases[i].font) {
      case kDefault:
        EXPECT_EQ(font.GetFaceName(), sans) << cases[i].name;
        EXPECT_EQ(font.GetPointSize(), 10) << cases[i].name;
        break;
      case kFixed:
        EXPECT_EQ(font.GetFaceName(), fixedFace) << cases[i].name;
        EXPECT_EQ(font.GetPointSize(), 10) << cases[i].name;
        break;
      case kToolkit:
        EXPECT_EQ(font.GetFaceName(), toolkitFont.GetFaceName()) << cases[i].name;
        EXPECT_EQ(font.GetPointSize(), toolkitFont.GetPointSize()) << cases[i].name;
        break;
    }
  }

  // The HTML views: the page in the language's two faces, the plain button's caption too; a
  // browse button's caption keeps the toolkit's faces.
  auto* info = dynamic_cast<TextWindow*>(WindowRegistry::GetWindowByName("Info"));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(HtmlFaces(info), std::make_pair(sans, std::string(kMono)));
  EXPECT_EQ(info->GetText(), "Hello");
  TextWindow* goLabel = LabelOf(WindowRegistry::GetWindowByName("Go"));
  ASSERT_NE(goLabel, nullptr);
  EXPECT_EQ(HtmlFaces(goLabel), std::make_pair(sans, std::string(kMono)));
  EXPECT_EQ(goLabel->GetText(), "Go");
  TextWindow* fileLabel = LabelOf(WindowRegistry::GetWindowByName("File"));
  ASSERT_NE(fileLabel, nullptr);
  EXPECT_EQ(HtmlFaces(fileLabel), HtmlFaces(LabelOf(&reference)));
}

// The fonts are made once: a language loaded after the first template changes nothing.
TEST_F(ControlFontsGuiTest, TheFirstTemplateFixesTheFacesForTheProcess) {
  LoadLanguage("en", std::string("DefaultFont=") + kSans + "\nFixedFont=" + kMono + "\n");
  const ControlTemplate first;
  LoadLanguage("de", std::string("DefaultFont=") + kMono + "\nFixedFont=" + kSans + "\n");
  const std::vector<wxWindow*> windows = MakeAll(
      " <GAUGE ID=\"Progress\"><SIZE>200,16</SIZE></GAUGE>\n"
      " <StaticText ID=\"Info\"><CAPTION>x</CAPTION><SIZE>200,20</SIZE></StaticText>\n");
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(ControlFonts::DefaultFace(), kSans);
  EXPECT_EQ(windows[0]->GetFont().GetFaceName(), kSans);
  EXPECT_EQ(HtmlFaces(static_cast<TextWindow*>(windows[1])),
            std::make_pair(std::string(kSans), std::string(kMono)));
}

// Without a DefaultFont text the HTML views get an empty normal face (the toolkit's own) and
// the controls the font of no face: "Arial" when the system lists it, else its first face.
// Under a double-byte language the plain text stands in for the page and takes that font.
TEST_F(ControlFontsGuiTest, AnUnresolvedDefaultFontLeavesTheFaceEmpty) {
  LoadLanguage("ja", std::string("FixedFont=") + kMono + "\n");
  const std::vector<wxWindow*> windows = MakeAll(
      " <StaticText ID=\"Plain\"><CAPTION>%Hello%</CAPTION><SIZE>200,20</SIZE></StaticText>\n"
      " <StaticText ID=\"Page\"><FORCEHTML>true</FORCEHTML><CAPTION>%Hello%</CAPTION>"
      "<SIZE>200,20</SIZE></StaticText>\n"
      " <Button ID=\"Go\"><CAPTION>Go</CAPTION><SIZE>80,24</SIZE></Button>\n");
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(ControlFonts::DefaultFace(), "");
  EXPECT_EQ(ControlFonts::FixedFace(), kMono);

  auto* plain = dynamic_cast<StandardText*>(windows[0]);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetFont().GetFaceName(), FaceShownFor("Arial"));
  EXPECT_EQ(plain->GetFont().GetPointSize(), 10);

  auto* page = dynamic_cast<TextWindow*>(windows[1]);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(HtmlFaces(page), std::make_pair(std::string(), std::string(kMono)));
  TextWindow* label = LabelOf(windows[2]);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(HtmlFaces(label), std::make_pair(std::string(), std::string(kMono)));
}

// Setting the label's faces shows the current caption again, in them.
TEST_F(ControlFontsGuiTest, SetLabelFontsShowsTheCaptionAgainInTheFaces) {
  ButtonData data;
  data.SetCaption(0, "%Hello%");
  ExtButton button(parent_, wxID_ANY, &data, wxPoint(0, 0), wxSize(80, 24), 0);
  TextWindow* label = LabelOf(&button);
  ASSERT_NE(label, nullptr);
  LoadLanguage("en", "Hello=Hi\n");
  button.SetLabelFonts(kMono, kSans);
  EXPECT_EQ(HtmlFaces(label), std::make_pair(std::string(kMono), std::string(kSans)));
  EXPECT_EQ(label->GetText(), "Hi");
}

// A font in the wanted face, whatever its letter case, when the
// system lists it; else "Arial" for no face, else the first face listed.
TEST_F(ControlFontsGuiTest, CreateLanguageFontTakesAListedFace) {
  const struct {
    const char* language;
    const char* face;
    std::string shown;
  } cases[] = {
      {"en", kSans, kSans},
      {"ja", "dejavu sans mono", "dejavu sans mono"},
      {"ru", "", FaceShownFor("Arial")},
      {"de", "No Such Face", FaceShownFor("No Such Face")},
  };
  for (const auto& c : cases) {
    std::unique_ptr<wxFont> font(CreateLanguageFont(c.language, c.face, 12));
    ASSERT_NE(font, nullptr) << c.language;
    EXPECT_EQ(font->GetFaceName(), c.shown) << c.language;
    EXPECT_EQ(font->GetPointSize(), 12) << c.language;
    EXPECT_EQ(font->GetWeight(), wxFONTWEIGHT_NORMAL) << c.language;
    EXPECT_EQ(font->GetStyle(), wxFONTSTYLE_NORMAL) << c.language;
    EXPECT_FALSE(font->GetUnderlined()) << c.language;
  }
  ASSERT_NE(FaceShownFor("No Such Face"), "No Such Face");
}

}  // namespace
