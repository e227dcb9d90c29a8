/*
 * Builds the colours, captions and list rows that the template controls read from their data
 * records. The printer source does most of the work: a manufacturer selection and name filters are
 * stored first, and a later load asks DriversIni for models and streams and turns them into
 * "|"-separated rows. Filters are read only while rows are built, so they must be set before the
 * load they should affect.
 */
#include "ControlData.h"

#include "BitmapList.h"

#include <algorithm>

#include <wx/image.h>

#include "datamodel/DriversIni.h"

TemplateColour TemplateColour::Rgb(unsigned char r, unsigned char g, unsigned char b) {
  TemplateColour colour;
  colour.red = r;
  colour.green = g;
  colour.blue = b;
  return colour;
}

TemplateColour TemplateColour::System(int systemIndex) {
  TemplateColour colour;
  colour.system = true;
  colour.index = systemIndex;
  return colour;
}

// Two system colours compare by index alone and two plain ones by their components; the unused
// fields are ignored.
bool TemplateColour::operator==(const TemplateColour& other) const {
  if (system != other.system) return false;
  if (system) return index == other.index;
  return red == other.red && green == other.green && blue == other.blue;
}

ControlData::~ControlData() = default;

// Defined here because the header only forward-declares wxImage, and unique_ptr needs the complete
// type to delete it.
WindowData::WindowData() = default;
WindowData::~WindowData() = default;

// States 1 to 4 map to slots 0 to 3: index 3 reads captions_[2], and if that is empty the record's
// text is returned. Index 0, the plain state, gets the text too.
CStdString ButtonData::GetCaption(int index) const {
  if (index < 1 || index > kCaptionCount || captions_[index - 1].empty()) return text_;
  return captions_[index - 1];
}

void ButtonData::SetCaption(int index, const CStdString& text) {
  if (index < 1 || index > kCaptionCount)
    text_ = text;
  else
    captions_[index - 1] = text;
}

// The fourth colour, the outline, keeps the default from ButtonData.
BrowseButtonData::BrowseButtonData() {
  colours[0] = TemplateColour::System(kColourButtonFace);
  colours[1] = TemplateColour::System(kColourHighlight);
  colours[2] = TemplateColour::System(kColourButtonShadow);
}

ManufacturerBoxData::ManufacturerBoxData() {
  SetItems({});
}

void ManufacturerBoxData::SetItems(const std::vector<CStdString>& /*items*/) {
  DriversIni::GetManufacturers(items_);
}

PrinterBoxData::PrinterBoxData(bool defaultStreamOnly) : defaultStreamOnly_(defaultStreamOnly) {}

void PrinterBoxData::AddItem(const CStdString& manufacturer) {
  selected_.clear();
  selected_.push_back(manufacturer);
}

void PrinterBoxData::Load() {
  LoadModels(selected_);
}

// Replaces both filters. From {"~Fax", "X100"}, "Fax" is excluded and "X100" is the one model
// kept; a lone "~" is ignored.
void PrinterBoxData::SetParameters(const std::vector<CStdString>& parameters) {
  include_.clear();
  exclude_.clear();
  for (const CStdString& entry : parameters) {
    if (entry.empty()) continue;
    if (entry[0] == '~') {
      if (entry.size() > 1) exclude_.push_back(entry.Mid(1));
    } else {
      include_.push_back(entry);
    }
  }
}

// The list is taken by value because Load passes selected_ itself, which is cleared here before
// the loop reads the names.
void PrinterBoxData::LoadModels(std::vector<CStdString> manufacturers) {
  items_.clear();
  selected_.clear();
  if (manufacturers.empty()) {
    addModelRows(CStdString());
    return;
  }
  for (const CStdString& manufacturer : manufacturers) {
    selected_.push_back(manufacturer);
    addModelRows(manufacturer);
  }
}

void PrinterBoxData::addModelRows(const CStdString& manufacturer) {
  std::vector<CStdString> models;
  DriversIni::GetModels(models, manufacturer);
  for (const CStdString& model : models) {
    // An include entry must equal the whole model name, ignoring case, while an exclude word
    // matches anywhere in it.
    if (!include_.empty() &&
        std::none_of(include_.begin(), include_.end(),
                     [&](const CStdString& name) { return model.EqualsNoCase(name.c_str()); }))
      continue;
    if (std::any_of(exclude_.begin(), exclude_.end(),
                    [&](const CStdString& word) { return model.find(word) != CStdString::npos; }))
      continue;

    const CStdString defaultStream = DriversIni::GetDefaultDriver(model);
    std::vector<CStdString> streams;
    if (defaultStreamOnly_) {
      streams.push_back(defaultStream);
    } else {
      DriversIni::GetSupportedStreams(model, streams);
      auto found = std::find_if(streams.begin(), streams.end(), [&](const CStdString& stream) {
        return stream.EqualsNoCase(defaultStream.c_str());
      });
      // Moves the default to the front and keeps the order of the rest: A, B, C with default C
      // becomes C, A, B.
      if (found != streams.end()) std::rotate(streams.begin(), found, found + 1);
    }

    int number = 0;
    for (const CStdString& stream : streams) {
      CStdString inf;
      // Skipped before number advances, so the PrinterN suffixes of a model run from 0 without
      // gaps.
      if (!DriversIni::GetInfFile(model, stream, inf)) continue;
      CStdString driver;
      DriversIni::GetDriverName(model, stream, driver);
      const CStdString display = DriversIni::GetModelValue(model, stream + "Display");
      CStdString row;
      row.Format("%s|%s|%s|%s|Printer%d", model.c_str(), display.c_str(), stream.c_str(),
                 driver.c_str(), number++);
      items_.push_back(row);
    }
  }
}

ImageListData::ImageListData() = default;
ImageListData::~ImageListData() = default;
