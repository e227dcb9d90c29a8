// The toolkit's own start, as a floor for the GUI's: an application that shows one empty frame
// and does nothing else. The bench measures it as it measures the uninstaller's GUI, from the
// start until the first window shows.
#include <cstdlib>

#include <wx/app.h>
#include <wx/frame.h>

class ToolkitFloor : public wxApp {
 public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "toolkit floor");
    frame->Show();
    return true;
  }
};

wxIMPLEMENT_APP_NO_MAIN(ToolkitFloor);

int main(int argc, char** argv) {
  // The toolkit as the uninstaller starts it: without OpenGL.
  setenv("GDK_GL", "disable", 0);
  return wxEntry(argc, argv);
}
