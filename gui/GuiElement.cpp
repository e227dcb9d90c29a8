/*
 * Turns the elements of a parsed XML template into ControlTemplate entries and the data records
 * behind them. LoadTemplateFile parses the main file and calls LoadTemplate on its root, which
 * first lets ParseElements turn the direct control children into a list and then walks the Window
 * and Include children, recursing for a Window. ParseElement handles one control: it settles the
 * kind, resets the attributes, feeds the child elements into them and has makeData build the
 * record. Templates hold plain pointers to records that are owned by dataList_ and move outward
 * from nested elements to the caller, so the records must outlive the templates.
 */
#include "GuiElement.h"

#include <algorithm>
#include <cstdlib>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "BitmapList.h"
#include "ListSources.h"
#include "common/DebugLog.h"
#include "common/FileFinder.h"
#include "common/FileOp.h"
#include "common/NlsFile.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"
#include "datamodel/ProductIni.h"

#include <wincrt.h>

namespace {

const char kLogPrefix[] = "Parsing GUI elements: ";
const char kMissingId[] = "Missing id attribute for a Window Element.";

// Tags are compared without regard to case. The browse kinds have no tag here because they are
// written as a Button with a TYPE, which BrowseKind resolves.
const struct {
  const char* tag;
  int kind;
} kElementTypes[] = {
    {"AviWindow", kKindAviWindow},
    {"Button", kKindButton},
    {"CheckBox", kKindCheckBox},
    {"ComboBox", kKindComboBox},
    {"EditBox", kKindEditBox},
    {"GAUGE", kKindGauge},
    {"Grid", kKindGrid},
    {"ImageListBox", kKindImageListBox},
    {"ListBox", kKindListBox},
    {"MENU", kKindMenu},
    {"RadioButton", kKindRadioButton},
    {"Splitter", kKindSplitter},
    {"StaticBox", kKindStaticBox},
    {"Window", kKindWindow},
    {"StaticText", kKindStaticText},
    {"Tree", kKindTree},
};

// An unknown tag gives kKindNone, which is how ParseElements passes over children such as Include
// that are not controls.
int KindOfTag(const CStdString& tag) {
  for (const auto& entry : kElementTypes)
    if (tag.EqualsNoCase(entry.tag)) return entry.kind;
  return kKindNone;
}

// A null type means the attribute is absent. Both that and an unknown type give a plain button, so
// a misspelt TYPE does not fail the load.
int BrowseKind(const CStdString* type) {
  if (!type) return kKindButton;
  if (type->EqualsNoCase("DIRBROWSE")) return kKindDirBrowse;
  if (type->EqualsNoCase("FILEBROWSE")) return kKindFileBrowse;
  if (type->EqualsNoCase("PRINTERBROWSE")) return kKindPrinterBrowse;
  if (type->EqualsNoCase("COMPUTERBROWSE")) return kKindComputerBrowse;
  return kKindButton;
}

// Meaningful just for a result of BrowseKind: another kind, kKindWindow for instance, would count
// as a browse kind too.
bool IsBrowseKind(int kind) {
  return kind != kKindButton;
}

// Kinds whose DATA, COLUMNS and ItemImages children are collected. ParseElement adds the menu for
// DATA and the grid for COLUMNS itself.
bool HasListChildren(int kind) {
  return kind == kKindListBox || kind == kKindComboBox;
}

}  // namespace

std::unique_ptr<wxImage> LoadPicture(const CStdString& path, wxBitmapType type) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  std::string bytes;
  char buffer[4096];
  // Appends by count, so zero bytes inside the picture are kept. A read error ends the loop like
  // the end of the file does, and the decoder then judges what was read.
  for (size_t read; (read = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, read);
  fclose(file);
  // The stream reads straight from bytes without copying, so bytes must stay alive and unchanged
  // until LoadFile is done.
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  wxLogNull quiet;  // an undecodable file means no picture, not a toolkit message box
  auto image = std::make_unique<wxImage>();
  if (!image->LoadFile(stream, type) || !image->IsOk()) return nullptr;
  return image;
}

bool LoadTemplateFile(const PathObject& path, TemplateMap& map,
                      std::vector<std::unique_ptr<ControlData>>& records) {
  // Checked ahead of the parser so that the log tells a missing file from a malformed one.
  if (!FileOp::Exists(path)) {
    GetDebugLog() << "BaseApp::BuildTemplates: XML file does not exist: " << path.GetFullPath()
                  << std::endl;
    return false;
  }
  XmlReader reader(path.GetFullPath());
  XmlElement* root = reader.Parse();
  if (!root || !root->GetName().EqualsNoCase("GUI")) {
    GetDebugLog() << "BaseApp::BuildTemplates: Invalid XmlElement." << std::endl;
    return false;
  }
  GuiElement element(*root);
  // The main file is the first link of the chain, so an included file that includes the main file
  // again is skipped.
  element.SetIncludeChain({path.GetFullPath()});
  const bool loaded = element.LoadTemplate(map, "ROOT");
  // The records are handed over even when loading failed, because the map may already hold
  // templates that point to them.
  for (auto& record : element.DataList()) records.push_back(std::move(record));
  return loaded;
}

GuiElement::GuiElement() = default;

GuiElement::GuiElement(const XmlElement& element) {
  CopyFrom(element);
}

bool GuiElement::IsElementType(const CStdString& tag) {
  return KindOfTag(tag) != kKindNone;
}

bool GuiElement::ParseProperty(const CStdString& keyword, const CStdString& value) {
  return attributes_.ParseProperty(keyword, value);
}

// Works in two passes. The control children are parsed and stored first, then the Windows and
// Includes are walked. A Window child takes part in both: it is an entry in this element's list
// and also a template under its own ID, while a Window from an included file gets just the latter.
bool GuiElement::LoadTemplate(TemplateMap& map, const CStdString& name) {
  ControlTemplateList list = ParseElements();
  if (!list.empty()) {
    // "Main" and "MAIN" share one key. A later template with the same name replaces the earlier
    // list, but an element without controls leaves it in place.
    CStdString key = name;
    key.MakeUpper();
    map[key] = std::move(list);
  }
  // Comes after the list is stored, so the controls parsed before a failing one are in the map
  // although the load reports failure.
  if (!ok_) return false;

  // The walk grows with the children of included files, each with the chain of files it came
  // through; the included trees live until the walk ends.
  std::vector<std::vector<CStdString>> chains{includeChain_};
  std::vector<WalkEntry> walk;
  for (XmlElement* child : Children()) walk.push_back({child, 0});
  std::vector<std::unique_ptr<XmlReader>> readers;
  GuiElement working;

  // Goes by index because the body appends to walk: that may move the entries and would break
  // iterators. The size is read again each round, so the children of included files are reached
  // after the ones already waiting.
  for (size_t i = 0; i < walk.size(); ++i) {
    XmlElement* child = walk[i].element;
    const size_t chain = walk[i].chain;
    if (child->GetName().EqualsNoCase("Window")) {
      const CStdString* id = child->FindAttribute("ID");
      if (!id) {
        GetDebugLog() << kLogPrefix << kMissingId << std::endl;
        ok_ = false;
        return false;
      }
      // After a failure no further Window is loaded, yet the walk goes on: a Window without ID
      // still ends it, and Includes are still read and reported.
      if (!ok_) continue;
      working.CopyFrom(*child);
      working.SetIncludeChain(chains[chain]);
      // Replaces the budget working made for itself. With its own one, each nested Window would
      // start again with the full count of files.
      working.includeBudget_ = includeBudget_;
      ok_ = working.LoadTemplate(map, *id);
      // Taken over before the result matters, since the map may already point to these records
      // even when the Window failed.
      for (auto& record : working.dataList_) dataList_.push_back(std::move(record));
      // The moved-from entries are null pointers. Left in place, they would be moved along again
      // with the next Window's records.
      working.dataList_.clear();
    } else if (child->GetName().EqualsNoCase("Include")) {
      PathObject path = ProductIni::GetConfigDirectory();
      path.SetFileName(child->GetText());
      const CStdString file = path.GetFullPath();
      // A reference into chains, valid until chains grows further down.
      const std::vector<CStdString>& outer = chains[chain];
      // Looks at the files this entry came through, not at everything read so far. If A includes B
      // and C and both include D, D is read twice; if B includes A, that Include is skipped.
      if (std::any_of(outer.begin(), outer.end(),
                      [&](const CStdString& seen) { return seen.EqualsNoCase(file.c_str()); })) {
        GetDebugLog() << "GuiElement::LoadTemplate: " << file
                      << " is already being included, skipped." << std::endl;
        continue;
      }
      if (includeBudget_->left == 0) {
        // Logged once per load, however many Includes are turned away afterwards, because the flag
        // lives in the shared budget.
        if (!includeBudget_->spentLogged)
          GetDebugLog() << "GuiElement::LoadTemplate: include budget of " << kIncludeBudget
                        << " files spent at " << file << ", skipped." << std::endl;
        includeBudget_->spentLogged = true;
        continue;
      }
      // Counted before parsing, so a file that is missing or has the wrong root uses up the budget
      // as well.
      --includeBudget_->left;
      auto reader = std::make_unique<XmlReader>(file);
      XmlElement* root = reader->Parse();
      if (!root && FileOp::Exists(path)) {
        // A page file cut short would leave its pages blank: the windows are not whole, and
        // the load says so; the rest still loads for the reader of the log.
        GetDebugLog() << "GuiElement::LoadTemplate: " << file << " is damaged." << std::endl;
        ok_ = false;
        continue;
      }
      // A missing file, or one whose root is not Secondary, is passed over without failing the
      // load.
      if (!root || !root->GetName().EqualsNoCase("Secondary")) continue;
      // The outer chain has to be copied before the push_back below, which may reallocate chains
      // and leave outer dangling.
      std::vector<CStdString> inner = outer;
      inner.push_back(file);
      chains.push_back(std::move(inner));
      for (XmlElement* included : root->Children()) walk.push_back({included, chains.size() - 1});
      // The walk now holds pointers into this reader's tree, so the reader has to survive the
      // current round.
      readers.push_back(std::move(reader));
    }
  }
  return ok_;
}

// Keeps the order of the children. At the first failing control it stops and clears ok_, and the
// templates before that control are still returned.
ControlTemplateList GuiElement::ParseElements() {
  ControlTemplateList result;
  GuiElement working;
  ControlTemplate control;
  for (XmlElement* child : Children()) {
    if (!IsElementType(child->GetName())) continue;
    working.CopyFrom(*child);
    if (!working.ParseElement(control)) {
      ok_ = false;
      break;
    }
    // Stores a copy, since control is reused for the next child. ParseElement sets its name, kind,
    // geometry, styles, text and data anew each time it succeeds.
    result.push_back(control);
    for (auto& record : working.dataList_) dataList_.push_back(std::move(record));
    working.dataList_.clear();
  }
  return result;
}

bool GuiElement::ParseElement(ControlTemplate& control) {
  const CStdString* id = FindAttribute("ID");
  if (!id) {
    GetDebugLog() << kLogPrefix << kMissingId << std::endl;
    return false;
  }
  control.name = *id;
  int kind = KindOfTag(GetName());
  if (kind == kKindButton) {
    kind = BrowseKind(FindAttribute("TYPE"));
    // makeData reads EDITBOXID without testing the pointer, so a browse button that lacks it must
    // be turned away here.
    if (IsBrowseKind(kind) && !FindAttribute("EDITBOXID")) {
      GetDebugLog() << kLogPrefix
                    << "Missing an editBoxId attribute for a browse type button element."
                    << std::endl;
      return false;
    }
  }
  control.kind = kind;

  // Every element starts from the reset values, a Window without PROPERTIES too, so that it
  // takes nothing over from the element before it.
  const bool mainWindow =
      (kind == kKindWindow || kind == kKindSplitter) && id->EqualsNoCase("MAIN");
  attributes_.Reset(mainWindow);

  bool ok = true;
  bool propertiesSeen = false;
  std::vector<CStdString> items;
  std::vector<CStdString> columns;
  std::vector<CStdString> images;
  // Stops parsing properties after the first failure. The loop below still runs to its end, but ok
  // stays false.
  const auto parseProperty = [&](const XmlElement* property) {
    if (ok) ok = ParseProperty(property->GetName(), property->GetText());
  };
  for (const XmlElement* child : Children()) {
    const CStdString& tag = child->GetName();
    // For a Window just the first PROPERTIES child matters. Its other children are left to the
    // LoadTemplate call for that Window.
    if (kind == kKindWindow) {
      if (propertiesSeen || !tag.EqualsNoCase("PROPERTIES")) continue;
      propertiesSeen = true;
      attributes_.Reset(mainWindow);
      for (const XmlElement* property : child->Children()) parseProperty(property);
    } else if (tag.EqualsNoCase("DATA") && (HasListChildren(kind) || kind == kKindMenu)) {
      for (const XmlElement* item : child->Children())
        items.push_back(ResolveText(item->GetText()));
    } else if (tag.EqualsNoCase("COLUMNS") && (HasListChildren(kind) || kind == kKindGrid)) {
      // Kept as raw text, unlike the items above. ParseColumn splits at the comma first and
      // resolves the title afterwards, so a comma in the resolved text cannot shift the width.
      for (const XmlElement* column : child->Children()) columns.push_back(column->GetText());
    } else if (tag.EqualsNoCase("ItemImages") && HasListChildren(kind)) {
      for (const XmlElement* image : child->Children()) images.push_back(image->GetText());
    } else {
      parseProperty(child);
    }
  }

  control.SetGeometry(attributes_.GetX(), attributes_.GetY(), attributes_.GetWidth(),
                      attributes_.GetHeight());
  control.style = attributes_.GetStyle();
  control.extendedStyle = attributes_.GetExStyle();
  // For these kinds the template text carries the mask. The others leave it empty, and where they
  // have a caption it goes into the data record.
  const bool takesMask = kind == kKindEditBox || kind == kKindGrid || kind == kKindAviWindow;
  control.text = takesMask ? attributes_.GetMask() : CStdString();
  // A failed element keeps no record: neither its template nor its data enter the list.
  if (!ok) {
    // The caller reuses control, so without this it would still point to the previous element's
    // record.
    control.data = nullptr;
    return false;
  }
  std::unique_ptr<ControlData> data = makeData(kind, control, items, columns, images);
  // A plain pointer to the record. It stays valid while the unique_ptr moves from list to list,
  // because the record itself does not move.
  control.data = data.get();
  dataList_.push_back(std::move(data));
  return true;
}

// Chooses the record class by kind. The choice must match what the controls expect, since they
// find their record by dynamic_cast and get null for another class.
std::unique_ptr<ControlData> GuiElement::makeData(int kind, const ControlTemplate& /*control*/,
                                                  const std::vector<CStdString>& items,
                                                  const std::vector<CStdString>& columns,
                                                  const std::vector<CStdString>& images) {
  const CStdString& caption = attributes_.GetCaption(0);
  switch (kind) {
    case kKindStaticText: {
      auto data = std::make_unique<TextData>();
      data->SetText(caption);
      data->forceHtml = attributes_.GetForceHtml();
      return data;
    }
    case kKindEditBox: {
      auto data = std::make_unique<ControlData>();
      data->SetText(caption);
      data->SetData(attributes_.GetMaxSize());
      return data;
    }
    case kKindGauge: {
      auto data = std::make_unique<ControlData>();
      // A gauge carries its own tag name as text, not the caption.
      data->SetText(GetName());
      return data;
    }
    case kKindMenu: {
      auto data = std::make_unique<BoxData>();
      data->SetItems(items);
      return data;
    }
    case kKindListBox:
    case kKindComboBox: {
      // The cast needs each branch of makeListSource to return a BoxData or a class derived from
      // it. Nothing checks this at run time.
      std::unique_ptr<BoxData> source(static_cast<BoxData*>(makeListSource(items).release()));
      source->SetFlag(attributes_.GetSkipHighlight());
      for (const CStdString& text : columns) {
        BoxColumn column;
        ParseColumn(text, column);
        source->AddColumn(column);
      }
      for (const CStdString& text : images) {
        BoxItemImage image;
        ParseItemImageInfo(text, image);
        source->AddImage(image);
      }
      return source;
    }
    case kKindGrid: {
      const CStdString* type = FindAttribute("TYPE");
      const bool mismatch = type && type->EqualsNoCase("LangMismatch");
      std::unique_ptr<GridData> data;
      if (mismatch)
        data = std::make_unique<LanguageGridData>();
      else
        data = std::make_unique<GridData>();
      data->SetText(caption);
      data->SetData(attributes_.GetMaxSize());
      for (const CStdString& text : columns) {
        BoxColumn column;
        ParseColumn(text, column);
        data->AddColumn(column);
      }
      // Loaded after the columns are in place. For the plain grid this function adds columns but
      // no rows.
      if (mismatch) data->Load();
      return data;
    }
    case kKindImageListBox:
      return makeImageList();
    case kKindTree: {
      auto data = std::make_unique<TreeControlData>();
      data->SetText(caption);
      if (const CStdString* root = FindAttribute("ROOTNAME")) data->rootName = *root;
      return data;
    }
    case kKindAviWindow: {
      auto data = std::make_unique<AviData>();
      data->SetText(caption);
      PathObject file(attributes_.GetFileName());
      // A bare file name is looked up in the program directory; one that brings a directory is
      // used as written.
      if (!file.HasDirectory())
        file.SetDirectory(SystemPath(SystemPath::kProgramDirectory).GetDirectory());
      data->fileName = file.GetFullPath();
      return data;
    }
    case kKindButton: {
      auto data = std::make_unique<ButtonData>();
      data->SetCaption(0, caption);
      // A state without a caption of its own is not set, so the record keeps what it already has
      // for that state.
      for (int state : {2, 1, 3, 4})
        if (!attributes_.GetCaption(state).empty())
          data->SetCaption(state, attributes_.GetCaption(state));
      for (int slot = 0; slot < 4; ++slot) {
        // Colours 0 and 1 are a window's background and foreground, as makeWindowData reads them,
        // so the button's four slots take colours 2 to 5.
        data->colours[slot] = attributes_.GetColour(slot + 2);
        data->images[slot] = attributes_.GetButtonImage(slot);
      }
      data->textX = attributes_.GetButtonTextX();
      data->textY = attributes_.GetButtonTextY();
      std::copy(attributes_.GetFocusRect(), attributes_.GetFocusRect() + 4, data->focusRect);
      const CStdString* format = FindAttribute("FORMAT");
      // Simple unless FORMAT says NONSIMPLE; a missing or different value counts as simple.
      data->simpleFormat = !(format && format->EqualsNoCase("NONSIMPLE"));
      data->mouseOverFocus = attributes_.GetMouseOverFocus();
      // The presence of the attribute decides and its value is not read, so DEFAULT="no" makes a
      // default button as well.
      data->defaultButton = FindAttribute("DEFAULT") != nullptr;
      data->focusDotOnly = attributes_.GetFocusDotOnly();
      return data;
    }
    case kKindComputerBrowse:
    case kKindDirBrowse:
    case kKindFileBrowse:
    case kKindPrinterBrowse: {
      auto data = std::make_unique<BrowseButtonData>();
      data->simpleFormat = true;
      data->SetText(caption);
      // ParseElement has already refused browse buttons without this attribute, so the pointer is
      // not null here.
      data->editBoxId = *FindAttribute("EDITBOXID");
      const CStdString& wildcard = attributes_.GetWildcard();
      data->wildcard = wildcard.empty() ? CStdString("*.*") : wildcard;
      return data;
    }
    case kKindWindow:
    case kKindSplitter:
      return makeWindowData(kind);
    default: {  // CheckBox, RadioButton, StaticBox
      auto data = std::make_unique<ControlData>();
      data->SetText(caption);
      return data;
    }
  }
}

// The DATA items are used just when TYPE is absent or unknown. The named types ignore them, and
// SCRIPT starts with an empty BoxData.
std::unique_ptr<ControlData> GuiElement::makeListSource(const std::vector<CStdString>& items) {
  const CStdString* type = FindAttribute("TYPE");
  const auto typeIs = [&](const char* name) { return type && type->EqualsNoCase(name); };
  if (typeIs("MANUFACTURER")) return std::make_unique<ManufacturerBoxData>();
  if (typeIs("PRINTER")) return std::make_unique<PrinterBoxData>(true);
  if (typeIs("PRINTEREX")) return std::make_unique<PrinterBoxData>(false);
  if (typeIs("CUSTOM")) {
    PathObject library(attributes_.GetFileName());
    if (!library.HasDirectory())
      library.SetDirectory(SystemPath(SystemPath::kProgramDirectory).GetDirectory());
    return std::make_unique<DllBoxData>(library.GetFullPath(), attributes_.GetFunction(),
                                        attributes_.GetFunctionParameters());
  }
  if (typeIs("COMPUTER")) return std::make_unique<ComputerBoxData>();
  if (typeIs("SCRIPT")) return std::make_unique<BoxData>();
  auto source = std::make_unique<BoxData>();
  source->SetItems(items);
  return source;
}

// Collects the languages to offer, from picture files and from the available texts, and then loads
// their bitmaps. Without TYPE "Language" the language list stays empty.
std::unique_ptr<ControlData> GuiElement::makeImageList() {
  PathObject directory = SystemPath(SystemPath::kSourceRoot);
  directory.AppendDirectory(attributes_.GetImageDirectory());

  std::vector<CStdString> exceptions;
  StringTokenizer(attributes_.GetImageExceptions(), '|', 0).Tokenize(exceptions);
  for (CStdString& entry : exceptions) entry = ResolveText(entry);

  auto data = std::make_unique<ImageListData>();
  const CStdString* type = FindAttribute("TYPE");
  if (type && type->EqualsNoCase("Language")) {
    PathObject pattern = directory;
    pattern.SetFileName("*.bmp");
    for (FileFinder finder(pattern); finder.IsValid(); finder.Next()) {
      if (finder.IsDots() || finder.IsDirectory()) continue;
      CStdString code = finder.GetFileName();
      const int dot = code.ReverseFind('.');
      if (dot >= 0) code = code.Left(dot);
      code.MakeLower();
      // Accepts names shaped like "en" or "pt_br". "logo" is dropped for its length, and "flags"
      // because its third character is not an underscore.
      const bool shaped = code.size() == 2 || (code.size() == 5 && code[2] == '_');
      const bool excepted =
          std::any_of(exceptions.begin(), exceptions.end(),
                      [&](const CStdString& entry) { return code.EqualsNoCase(entry.c_str()); });
      if (shaped && !excepted) data->languages.push_back(code);
    }
    // A language with texts but without a picture is still offered (under a stand-in picture):
    // dropped, choosing it would be impossible and the list would show another one as chosen.
    for (CStdString code : NlsFile::GetAvailableLanguages()) {
      code.MakeLower();
      const auto same = [&](const CStdString& entry) { return code.EqualsNoCase(entry.c_str()); };
      // Codes already found as pictures are left out, so a language with both a picture and texts
      // appears once.
      if (std::none_of(data->languages.begin(), data->languages.end(), same) &&
          std::none_of(exceptions.begin(), exceptions.end(), same))
        data->languages.push_back(code);
    }
    // Merges both sources into one alphabetical order before the bitmaps are loaded for it.
    std::sort(data->languages.begin(), data->languages.end());
  }
  data->SetData(attributes_.GetMaxSize());
  data->imageDirectory = directory.GetFullPath();
  // A picture that cannot be read has its stand-in; the element stands all the same.
  data->bitmaps = std::make_unique<LangBitmapList>();
  data->bitmaps->Load(data->imageDirectory, data->languages);
  // A negative size keeps the record's own default for the visible rows.
  if (attributes_.GetListSize() >= 0) data->visibleRows = attributes_.GetListSize();
  return data;
}

// Relies on ParseElement having refused an element without ID, since the attribute is dereferenced
// untested.
std::unique_ptr<ControlData> GuiElement::makeWindowData(int kind) {
  const CStdString& id = *FindAttribute("ID");
  if (kind == kKindSplitter) {
    auto data = std::make_unique<SplitterData>();
    data->windowName = id;
    if (!attributes_.GetTitle().empty()) data->SetText(attributes_.GetTitle());
    data->sashPosition = attributes_.GetSashPosition();
    data->mode = attributes_.GetMode();
    return data;
  }
  auto data = std::make_unique<WindowData>();
  data->windowName = id;
  if (!attributes_.GetTitle().empty()) data->SetText(attributes_.GetTitle());
  data->background = attributes_.GetColour(0);
  data->foreground = attributes_.GetColour(1);
  if (!attributes_.GetImage().empty()) {
    data->backgroundImage = LoadPicture(attributes_.GetImage());
    const double factor = GetDpiFactor();
    // Scaled once, at load time. The casts cut off fractions: a width of 101 at factor 1.25 gives
    // 126.25 and so 126 pixels.
    if (data->backgroundImage && ScalesOutsideDeadBand(factor)) {
      wxImage& image = *data->backgroundImage;
      image.Rescale(static_cast<int>(image.GetWidth() * factor),
                    static_cast<int>(image.GetHeight() * factor));
    }
  }
  return data;
}

// "Name,120" gives the title "Name" and the width 120. "Name" alone gives -1, and "Name,abc" gives
// 0 because strtol finds no digits.
void GuiElement::ParseColumn(const CStdString& text, BoxColumn& column) {
  std::vector<CStdString> tokens;
  StringTokenizer(text, ',', StringTokenizer::kTrimFirst).Tokenize(tokens);
  column.title = tokens.empty() ? CStdString() : ResolveText(tokens[0]);
  column.width = tokens.size() < 2 ? -1 : static_cast<int>(strtol(tokens[1].c_str(), nullptr, 10));
}

void GuiElement::ParseItemImageInfo(const CStdString& text, BoxItemImage& image) {
  // Cleared first, so a malformed entry leaves both fields empty. makeData still adds such an
  // image, and setupImages in the list box ignores its key because it matches no state.
  image.key.clear();
  image.fileName.clear();
  std::vector<CStdString> tokens;
  StringTokenizer(text, ',', StringTokenizer::kTrimFirst).Tokenize(tokens);
  if (tokens.size() != 2) {
    GetDebugLog() << "GuiElement::ParseItemImageInfo"
                  << "Error Parsing " << text << std::endl;
    return;
  }
  image.key = tokens[0];
  image.fileName = ResolveText(tokens[1]);
}
