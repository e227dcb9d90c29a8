// The record each template control carries: filled by the element parser, read by the control
// through a dynamic cast to the subclass it expects. The list data sources among them hold the
// rows of list boxes, combo boxes, menus and grids, and fill the typed ones from the driver
// catalogue.
#pragma once

#include <memory>
#include <vector>

#include "common/StdString.h"

class LangBitmapList;
class wxImage;

// A colour of a template: red, green and blue, or a system colour by its index (the toolkit's
// system-colour numbers, equal to the Windows COLOR_ indices), looked up only when a control is
// made, so that parsing needs no display.
struct TemplateColour {
  bool system = false;
  int index = 0;
  unsigned char red = 0;
  unsigned char green = 0;
  unsigned char blue = 0;

  static TemplateColour Rgb(unsigned char r, unsigned char g, unsigned char b);
  static TemplateColour System(int systemIndex);
  bool operator==(const TemplateColour& other) const;
  bool operator!=(const TemplateColour& other) const { return !(*this == other); }
};

// System colour indices the templates use.
constexpr int kColourWindow = 5;
constexpr int kColourWindowText = 8;
constexpr int kColourHighlight = 13;
constexpr int kColourButtonFace = 15;
constexpr int kColourButtonShadow = 16;
constexpr int kColourButtonHighlight = 20;
constexpr int kColour3dDarkShadow = 21;

class ControlData {
 public:
  ControlData() = default;
  virtual ~ControlData();
  ControlData(const ControlData&) = delete;
  ControlData& operator=(const ControlData&) = delete;

  // The placeholder a list shows while its source loads.
  virtual CStdString GetName() const { return name_; }
  virtual void SetText(const CStdString& text) { text_ = text; }
  // The maximum size (MAXSIZE).
  virtual void SetData(int maxSize) { maxSize_ = maxSize; }
  virtual CStdString GetText() const { return text_; }
  virtual int GetData() const { return maxSize_; }

 protected:
  CStdString name_;
  CStdString text_;
  int maxSize_ = 0;
};

class TextData : public ControlData {
 public:
  bool forceHtml = false;
};

class TreeControlData : public ControlData {
 public:
  CStdString rootName;
};

class WindowData : public ControlData {
 public:
  WindowData();
  ~WindowData() override;

  TemplateColour foreground = TemplateColour::System(kColourWindowText);
  TemplateColour background = TemplateColour::System(kColourWindow);
  // The window's name and the prefix of its script sections.
  CStdString windowName;
  // The background picture, already scaled; kept as an image so that parsing needs no display
  // (the window makes its bitmap). Null when there is none.
  std::unique_ptr<wxImage> backgroundImage;
};

class AviData : public WindowData {
 public:
  CStdString fileName;
};

class SplitterData : public WindowData {
 public:
  int sashPosition = 0;
  int mode = -1;
};

class ButtonData : public ControlData {
 public:
  // Caption states: 1 focused, 2 pressed, 3 focused and pressed, 4 disabled.
  static constexpr int kCaptionCount = 4;

  // The caption of the state, or the record's text for another index or an empty caption.
  CStdString GetCaption(int index) const;
  // Stores the caption of the state; any other index stores the record's text.
  void SetCaption(int index, const CStdString& text);

  bool simpleFormat = true;
  bool mouseOverFocus = false;
  bool defaultButton = false;
  bool focusDotOnly = false;
  // Full paths: up, down, disabled, focus.
  CStdString images[4];
  // Face, focus, shadow, outline.
  TemplateColour colours[4] = {
      TemplateColour::System(kColourButtonFace), TemplateColour::System(kColour3dDarkShadow),
      TemplateColour::System(kColourButtonShadow), TemplateColour::System(kColourButtonHighlight)};
  int textX = 0;
  int textY = 0;
  int focusRect[4] = {0, 0, 0, 0};  // left, top, right, bottom

 private:
  CStdString captions_[kCaptionCount];
};

class BrowseButtonData : public ButtonData {
 public:
  BrowseButtonData();

  CStdString editBoxId;
  CStdString wildcard = "*.*";
};

class ImageListData : public ControlData {
 public:
  ImageListData();
  ~ImageListData() override;

  // The folder of the language pictures and the language codes found there, and the pictures
  // loaded from them (null when the element made none).
  CStdString imageDirectory;
  std::vector<CStdString> languages;
  std::unique_ptr<LangBitmapList> bitmaps;
  int visibleRows = 10;
};

struct BoxColumn {
  CStdString title;
  int width = 0;
};

struct BoxItemImage {
  CStdString key;
  CStdString fileName;
};

// A list data source: rows (cells separated by "|"), columns and item images.
class BoxData : public ControlData {
 public:
  virtual std::vector<CStdString> GetItems() const { return items_; }
  virtual void SetItems(const std::vector<CStdString>& items) { items_ = items; }
  virtual void AddItem(const CStdString& item) { items_.push_back(item); }
  virtual void ClearItems() { items_.clear(); }
  virtual void AddColumn(const BoxColumn& column) { columns_.push_back(column); }
  virtual void AddImage(const BoxItemImage& image) { images_.push_back(image); }
  virtual std::vector<BoxColumn>& GetColumns() { return columns_; }
  virtual std::vector<BoxItemImage>& GetImages() { return images_; }
  // Fills the rows of a typed source; nothing here.
  virtual void Load() {}
  // Loaded on a worker thread (BoxDataWaitThread) when true.
  virtual bool IsSlow() const { return slow_; }
  virtual void SetParameters(const std::vector<CStdString>& /*parameters*/) {}
  // The skip-highlight flag.
  virtual void SetFlag(bool skipHighlight) { skipHighlight_ = skipHighlight; }
  virtual bool GetFlag() const { return skipHighlight_; }

 protected:
  std::vector<BoxColumn> columns_;
  std::vector<BoxItemImage> images_;
  std::vector<CStdString> items_;
  bool slow_ = false;
  bool skipHighlight_ = false;
};

// The manufacturers of the driver catalogue; given rows are ignored.
class ManufacturerBoxData : public BoxData {
 public:
  ManufacturerBoxData();
  void SetItems(const std::vector<CStdString>& items) override;
};

// The printer models of the selected manufacturers, one row per model and stream:
// model|display|stream|driver|PrinterN.
class PrinterBoxData : public BoxData {
 public:
  // defaultStreamOnly: "PRINTER" (the default stream of each model); else "PRINTEREX" (every
  // supported stream, the default first).
  explicit PrinterBoxData(bool defaultStreamOnly);

  // Selects that manufacturer alone; the rows stay.
  void AddItem(const CStdString& manufacturer) override;
  void Load() override;
  // "~word" excludes models containing the word; other entries are the only models kept.
  void SetParameters(const std::vector<CStdString>& parameters) override;
  // Rows of these manufacturers (all of them when empty), which become the selected ones.
  virtual void LoadModels(std::vector<CStdString> manufacturers);

  const std::vector<CStdString>& GetSelectedManufacturers() const { return selected_; }

 private:
  void addModelRows(const CStdString& manufacturer);

  bool defaultStreamOnly_;
  std::vector<CStdString> selected_;
  std::vector<CStdString> include_;
  std::vector<CStdString> exclude_;
};

// A grid's rows (cells separated by ";") and columns.
class GridData : public ControlData {
 public:
  virtual void Load() {}
  virtual std::vector<CStdString> GetRows() const { return rows_; }
  virtual void AddColumn(const BoxColumn& column) { columns_.push_back(column); }
  virtual std::vector<BoxColumn>& GetColumns() { return columns_; }

 protected:
  std::vector<CStdString> rows_;
  std::vector<BoxColumn> columns_;
};
