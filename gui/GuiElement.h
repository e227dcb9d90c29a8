// Turns a parsed template tree into control templates: each control element becomes a
// ControlTemplate with its control data, every "Window" is loaded as a template of its own and
// "Include" elements bring in the windows of further files.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <wx/gdicmn.h>

#include "ControlData.h"
#include "ControlTemplate.h"
#include "ElementAttributes.h"
#include "XmlReader.h"
#include "common/PathObject.h"

// Template lists by upper-cased name.
using TemplateMap = std::map<CStdString, ControlTemplateList>;

class GuiElement : public XmlElement {
 public:
  GuiElement();
  explicit GuiElement(const XmlElement& element);

  // Stores the list of this element's control children under the name (when it is not empty)
  // and loads its Windows and Includes; false once anything failed.
  bool LoadTemplate(TemplateMap& map, const CStdString& name);
  // The templates of the control children, up to a failing one.
  ControlTemplateList ParseElements();
  // Parses this element into the template; false when it fails (its data is then dropped).
  bool ParseElement(ControlTemplate& control);
  static bool IsElementType(const CStdString& tag);
  bool ParseProperty(const CStdString& keyword, const CStdString& value);
  static void ParseColumn(const CStdString& text, BoxColumn& column);
  static void ParseItemImageInfo(const CStdString& text, BoxItemImage& image);

  // The files whose walk this element lies in, outermost first: an Include of one of them is
  // skipped, so files that include each other do not load forever.
  void SetIncludeChain(const std::vector<CStdString>& chain) { includeChain_ = chain; }
  // Every record created so far, in creation order; the caller takes them.
  std::vector<std::unique_ptr<ControlData>>& DataList() { return dataList_; }
  bool IsOk() const { return ok_; }

  // Files that each include the next twice would be read 2^depth times: one load reads at most
  // this many included files.
  static constexpr int kIncludeBudget = 256;

 private:
  struct IncludeBudget {
    int left = kIncludeBudget;
    bool spentLogged = false;
  };
  struct WalkEntry {
    XmlElement* element;
    // Index into the walk's chains: the include chain the entry came through.
    size_t chain;
  };

  std::unique_ptr<ControlData> makeData(int kind, const ControlTemplate& control,
                                        const std::vector<CStdString>& items,
                                        const std::vector<CStdString>& columns,
                                        const std::vector<CStdString>& images);
  std::unique_ptr<ControlData> makeListSource(const std::vector<CStdString>& items);
  std::unique_ptr<ControlData> makeImageList();
  std::unique_ptr<ControlData> makeWindowData(int kind);

  ElementAttributes attributes_;
  std::vector<std::unique_ptr<ControlData>> dataList_;
  std::vector<CStdString> includeChain_;
  // Shared by the walks of one load: the main file's and those of its windows.
  std::shared_ptr<IncludeBudget> includeBudget_ = std::make_shared<IncludeBudget>();
  bool ok_ = true;
};

// Loads the main template file (root "GUI") into the map under "ROOT" and the windows' names;
// the records of every control end in records. False, logged, when the file is missing, is not
// a well-formed template file, or an element fails.
bool LoadTemplateFile(const PathObject& path, TemplateMap& map,
                      std::vector<std::unique_ptr<ControlData>>& records);

// The picture's bytes through the platform (a path on the machine), as an image; null when it
// cannot be read or decoded (as the type given, any known type by default).
std::unique_ptr<wxImage> LoadPicture(const CStdString& path, wxBitmapType type = wxBITMAP_TYPE_ANY);
