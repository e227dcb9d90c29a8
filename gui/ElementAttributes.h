// The property children of one template element (tag = keyword, text = value), collected for
// the element parser; the keyword map of style names, splitter modes and image types; and the
// screen's DPI factor that scales pixel values.
#pragma once

#include <map>
#include <vector>

#include "ControlData.h"
#include "common/PathObject.h"
#include "common/StdString.h"

// The screen's horizontal logical pixels per inch divided by 96 (1 when the screen cannot be
// asked).
double GetDpiFactor();
// The dead band of the background picture and the sash: factors strictly between 0.95 and 1.05
// leave them unscaled.
bool ScalesOutsideDeadBand(double factor);

// Tries each name in order as the path's file name; true, with the path set to it, on the
// first that exists.
bool FindExistingFile(PathObject& path, const std::vector<CStdString>& names);
// Appends every line of the text file followed by "\n"; false when it is missing or unreadable.
bool ReadTextFileInto(const PathObject& path, CStdString& text);

class ElementAttributes {
 public:
  // The style of a main window (and the style a reset gives it).
  static constexpr int kDefaultFrameStyle = 0x20400E40;

  // Builds the keyword map for the running Windows.
  ElementAttributes();
  // Builds it for the given OSInfo type (tests).
  explicit ElementAttributes(int osType);

  // Reset values before each element. Besides the documented members the reset also clears
  // what a later element would otherwise silently inherit: the disabled caption, the library
  // file name, function and its parameters, and the wildcard.
  void Reset(bool mainWindow);

  // The dispatcher: one property child. False only for a malformed POSITION, an unusable IMAGE
  // and a TEXTFILE that cannot be read, which fail the element.
  bool ParseProperty(const CStdString& keyword, const CStdString& value);

  bool ParsePosition(const CStdString& value);
  void ParseSize(const CStdString& value);
  void ParseStyle(const CStdString& value);
  void ParseExStyle(const CStdString& value);
  bool ParseMode(const CStdString& value);
  void ParseSash(const CStdString& value);
  void ParseMaxSize(const CStdString& value);
  void ParseButtonTextPosition(const CStdString& value);
  void ParseFocusRect(const CStdString& value);
  // Slots: 0 background, 1 foreground, 2 button face, 3 focus, 4 shadow, 5 outline.
  void ParseColour(int slot, const CStdString& value);
  bool LoadImage(const CStdString& value);
  // States: 0 up, 1 down, 2 disabled, 3 focus.
  void LoadButtonImage(int state, const CStdString& value);
  bool LoadTextFile(const CStdString& value);
  // Index 0 the title, 1 to 5 captions 0 to 4.
  void SetCaptionText(int index, const CStdString& value);

  // The keyword's value (looked up upper-cased); false when the map lacks it.
  bool LookupKeyword(const CStdString& keyword, int& value) const;

  const CStdString& GetTitle() const { return title_; }
  const CStdString& GetCaption(int index) const { return captions_[index]; }
  int GetX() const { return x_; }
  int GetY() const { return y_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetStyle() const { return style_; }
  int GetExStyle() const { return exStyle_; }
  const TemplateColour& GetColour(int slot) const { return colours_[slot]; }
  const CStdString& GetButtonImage(int state) const { return buttonImages_[state]; }
  const CStdString& GetImage() const { return image_; }
  int GetImageType() const { return imageType_; }
  const CStdString& GetFileName() const { return fileName_; }
  const CStdString& GetFunction() const { return function_; }
  const CStdString& GetFunctionParameters() const { return functionParameters_; }
  const CStdString& GetWildcard() const { return wildcard_; }
  const CStdString& GetImageDirectory() const { return imageDirectory_; }
  const CStdString& GetImageExceptions() const { return imageExceptions_; }
  const CStdString& GetMask() const { return mask_; }
  int GetButtonTextX() const { return buttonTextX_; }
  int GetButtonTextY() const { return buttonTextY_; }
  const int* GetFocusRect() const { return focusRect_; }
  int GetSashPosition() const { return sash_; }
  int GetMode() const { return mode_; }
  int GetMaxSize() const { return maxSize_; }
  // -1 until a LISTSIZE property sets it.
  int GetListSize() const { return listSize_; }
  bool GetForceHtml() const { return forceHtml_; }
  bool GetMouseOverFocus() const { return mouseOverFocus_; }
  bool GetFocusDotOnly() const { return focusDotOnly_; }
  bool GetSkipHighlight() const { return skipHighlight_; }

 private:
  void initStyleTable(int osType);
  void addKeyword(const CStdString& key, int value);
  // The names separated by "|", OR-ed.
  int keywordSum(const CStdString& value) const;
  // The image's full path in the configuration's image folder, after the format check; false
  // (logged) for an extension the map lacks.
  bool imagePath(const CStdString& value, PathObject& path);

  // Button images: 0 up, 1 down, 2 disabled, 3 focus.
  CStdString buttonImages_[4];
  int buttonTextX_ = 0;
  int buttonTextY_ = 0;
  int focusRect_[4] = {0, 0, 0, 0};
  CStdString title_;
  // 0 background, 1 foreground, 2-5 button face, focus, shadow, outline.
  TemplateColour colours_[6];
  int x_ = 0;
  int y_ = 0;
  int width_ = 0;
  int height_ = 0;
  int style_ = -1;
  int exStyle_ = 0;
  CStdString image_;
  int imageType_ = 0;
  CStdString captions_[5];
  int sash_ = 0;
  int mode_ = -1;
  CStdString fileName_;
  CStdString function_;
  CStdString functionParameters_;
  CStdString wildcard_;
  bool forceHtml_ = false;
  bool mouseOverFocus_ = false;
  int maxSize_ = 0;
  CStdString imageDirectory_;
  CStdString imageExceptions_;
  int listSize_ = -1;
  CStdString mask_;
  bool focusDotOnly_ = false;
  bool skipHighlight_ = false;
  // Keys compared byte by byte, all upper case.
  std::map<CStdString, int> keywords_;
};
