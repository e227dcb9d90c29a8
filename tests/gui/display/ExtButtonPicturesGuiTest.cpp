#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/image.h>

#include "PictureFiles.h"
#include "WindowFixture.h"
#include "gui/CheckControls.h"
#include "gui/TextControls.h"

namespace {

using namespace winsim::testing;

// The picture files of the template, each one colour.
const std::map<std::string, wxColour>& PictureColours() {
  static const std::map<std::string, wxColour> colours = {
      {"up.bmp", wxColour(255, 0, 0)},       {"down.bmp", wxColour(0, 255, 0)},
      {"disabled.bmp", wxColour(0, 0, 255)}, {"focus.bmp", wxColour(255, 255, 0)},
      {"up.png", wxColour(0, 255, 255)},
  };
  return colours;
}

// Buttons of one template, made by the window factory; their pictures lie in the
// configuration's image folder.
class ExtButtonPicturesGuiTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    for (const auto& [file, colour] : PictureColours())
      WriteConfig("Image\\" + file,
                  PictureFile(4, 4, colour,
                              file.find(".png") != std::string::npos ? wxBITMAP_TYPE_PNG
                                                                     : wxBITMAP_TYPE_BMP));
    WriteConfig("Image\\broken.bmp", "BM not a picture");
    const std::string captions =
        "<CAPTION>Go</CAPTION><CAPTIONSELECTED>Go?</CAPTIONSELECTED>"
        "<CAPTIONCLICKED>Going</CAPTIONCLICKED>"
        "<CAPTIONSELECTEDCLICKED>Gone</CAPTIONSELECTEDCLICKED>"
        "<CAPTIONDISABLED>No</CAPTIONDISABLED>";
    const std::string all =
        "<BUTTONUPIMAGE>up.bmp</BUTTONUPIMAGE><BUTTONDOWNIMAGE>down.bmp</BUTTONDOWNIMAGE>"
        "<BUTTONDISABLEDIMAGE>disabled.bmp</BUTTONDISABLEDIMAGE>"
        "<BUTTONFOCUSIMAGE>focus.bmp</BUTTONFOCUSIMAGE>";
    const auto button = [](const std::string& id, const std::string& attributes,
                           const std::string& properties) {
      return "<Button ID=\"" + id + "\"" + attributes +
             "><POSITION>0,0</POSITION><SIZE>80,24</SIZE>" + properties + "</Button>";
    };
    WriteConfig(
        "uninstall.xml",
        "<GUI>" + button("All", "", captions + all) +
            button("UpOnly", "", "<CAPTION>Go</CAPTION><BUTTONUPIMAGE>up.bmp</BUTTONUPIMAGE>") +
            button("UpDown", "",
                   "<CAPTION>Go</CAPTION><BUTTONUPIMAGE>up.bmp</BUTTONUPIMAGE>"
                   "<BUTTONDOWNIMAGE>down.bmp</BUTTONDOWNIMAGE>") +
            button("FocusFileOnly", "",
                   "<CAPTION>Go</CAPTION><BUTTONFOCUSIMAGE>focus.bmp</BUTTONFOCUSIMAGE>") +
            button("None", "", "<CAPTION>Go</CAPTION>") +
            button("Png", "", "<CAPTION>Go</CAPTION><BUTTONUPIMAGE>up.png</BUTTONUPIMAGE>") +
            button("Broken", "",
                   "<CAPTION>Go</CAPTION><BUTTONUPIMAGE>broken.bmp</BUTTONUPIMAGE>"
                   "<BUTTONDOWNIMAGE>down.bmp</BUTTONDOWNIMAGE>") +
            button("DotOnly", "", captions + all + "<FOCUSDOTONLY>true</FOCUSDOTONLY>") +
            button("Page", " FORMAT=\"NONSIMPLE\"", captions + all) + "</GUI>");
    ASSERT_TRUE(App()->BuildTemplates(PathObject(std::string(kConfig) + "\\uninstall.xml")));
  }

  ExtButton* Make(const char* name) {
    const ControlTemplate* element = App()->GetTemplateElement("ROOT", name);
    return element ? dynamic_cast<ExtButton*>(element->CreateWindow(parent_, App())) : nullptr;
  }
  // Steps: f the focus comes, k it goes, S space down, s space up.
  static void Play(ExtButton* button, const std::string& steps) {
    for (char step : steps) {
      if (step == 'f' || step == 'k') {
        wxFocusEvent event(step == 'f' ? wxEVT_SET_FOCUS : wxEVT_KILL_FOCUS, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
      } else {
        wxKeyEvent event(step == 'S' ? wxEVT_KEY_DOWN : wxEVT_KEY_UP);
        event.m_keyCode = WXK_SPACE;
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
      }
    }
  }
  // The file whose colour the shown picture has; empty without a picture.
  static std::string ShownFile(const ExtButton* button) {
    const int index = button->PictureIndex();
    const wxBitmap& picture = button->GetPicture(index);
    if (index == ExtButton::kNoPicture) return picture.IsOk() ? "a picture without index" : "";
    if (!picture.IsOk()) return "an empty picture";
    const wxImage image = picture.ConvertToImage();
    const wxColour pixel(image.GetRed(1, 1), image.GetGreen(1, 1), image.GetBlue(1, 1));
    for (const auto& [file, colour] : PictureColours())
      if (colour == pixel) return file;
    return "an unknown picture";
  }
  static TextWindow* Label(ExtButton* button) {
    for (wxWindow* child : button->GetChildren())
      if (auto* label = dynamic_cast<TextWindow*>(child)) return label;
    return nullptr;
  }
};

// Which picture lies behind the label and which caption it shows, by the button's state. The
// disabled state shows the file named by BUTTONFOCUSIMAGE and the focused state the one named by
// BUTTONDISABLEDIMAGE; a picture that is missing or did not load gives way to the next that
// applies.
TEST_F(ExtButtonPicturesGuiTest, StatePictureAndCaption) {
  const struct {
    const char* button;
    bool enabled;
    const char* steps;
    const char* file;
    const char* caption;
    int labelAt;
  } cases[] = {
      {"All", true, "", "up.bmp", "Go", 4},
      {"All", true, "f", "disabled.bmp", "Go?", 4},
      {"All", true, "S", "down.bmp", "Going", 5},
      {"All", true, "fS", "down.bmp", "Gone", 5},
      {"All", true, "fSs", "disabled.bmp", "Go?", 4},
      {"All", true, "fk", "up.bmp", "Go", 4},
      {"All", false, "", "focus.bmp", "No", 4},
      {"All", false, "f", "focus.bmp", "No", 4},
      // Missing pictures: the normal one stands in, or none.
      {"UpOnly", true, "f", "up.bmp", "Go", 4},
      {"UpOnly", true, "fS", "up.bmp", "Go", 5},
      {"UpOnly", false, "", "up.bmp", "Go", 4},
      {"UpDown", false, "", "up.bmp", "Go", 4},
      {"FocusFileOnly", true, "", "", "Go", 4},
      {"FocusFileOnly", true, "f", "", "Go", 4},
      {"FocusFileOnly", false, "", "focus.bmp", "Go", 4},
      {"None", true, "fS", "", "Go", 5},
      {"None", false, "", "", "Go", 4},
      // Only BMP files load; a file that does not decode is no picture.
      {"Png", true, "", "", "Go", 4},
      {"Broken", true, "", "", "Go", 4},
      {"Broken", true, "S", "down.bmp", "Go", 5},
      // Only the focus dot, or a page of its own: no picture, the label stays where it is.
      {"DotOnly", true, "fS", "", "Gone", 4},
      {"Page", true, "fS", "", "Gone", 0},
      {"Page", false, "", "", "No", 0},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.button) + " " + (c.enabled ? "" : "disabled ") + c.steps;
    ExtButton* button = Make(c.button);
    ASSERT_NE(button, nullptr) << name;
    button->Enable(c.enabled);
    Play(button, c.steps);
    EXPECT_EQ(ShownFile(button), c.file) << name;
    TextWindow* label = Label(button);
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(label->ToText().ToStdString(), c.caption) << name;
    EXPECT_EQ(label->GetPosition(), wxPoint(c.labelAt, c.labelAt)) << name;
    delete button;
  }
}

// A picture file that cannot be read as a BMP leaves one debug-log line naming it.
TEST_F(ExtButtonPicturesGuiTest, PictureThatDoesNotLoadIsLogged) {
  ClearLog();
  for (const char* name : {"Broken", "Png"}) delete Make(name);
  EXPECT_EQ(
      LogLines(),
      (std::vector<std::string>{
          "ExtButton::ExtButton: cannot load the picture C:\\Suite\\Config\\Image\\broken.bmp",
          "ExtButton::ExtButton: cannot load the picture C:\\Suite\\Config\\Image\\up.png"}));
}

}  // namespace
