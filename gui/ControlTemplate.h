// One control of a window template, as the element parser builds it, and the factory that makes
// the control from it.
#pragma once

#include <vector>

#include "common/StdString.h"

class BaseApp;
class ControlData;
class wxWindow;

// Control kinds, by element tag (13 makes nothing).
enum ControlKind {
  kKindNone = 0,
  kKindAviWindow = 1,
  kKindButton = 2,
  kKindCheckBox = 3,
  kKindComboBox = 4,
  kKindComputerBrowse = 5,
  kKindDirBrowse = 6,
  kKindEditBox = 7,
  kKindFileBrowse = 8,
  kKindGauge = 9,
  kKindGrid = 10,
  kKindImageListBox = 11,
  kKindListBox = 12,
  kKindNothing = 13,
  kKindMenu = 14,
  kKindPrinterBrowse = 15,
  kKindRadioButton = 16,
  kKindSplitter = 17,
  kKindStaticBox = 18,
  kKindWindow = 19,
  kKindStaticText = 20,
  kKindTree = 21,
};

// Copies share the control data: the application owns every record.
struct ControlTemplate {
  // The first template made fixes the GUI's fonts for the process.
  ControlTemplate();

  int kind = kKindNone;
  // Pixels after scaling; -1 is the toolkit's default.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // The stored (older toolkit's) style; -1 is the default style of the kind.
  int style = -1;
  // Windows extended style bits added after creation; 0 for none.
  int extendedStyle = 0;
  CStdString name;
  ControlData* data = nullptr;
  // The edit box's input mask.
  CStdString text;

  // Stores position and size scaled by the screen's DPI factor; the toolkit's default
  // position or size (-1, -1) stays as it is.
  void SetGeometry(int positionX, int positionY, int sizeWidth, int sizeHeight);

  // The factory: registers the name, makes the control under the parent and records it in the
  // registry. Null when the kind is 0, the name is empty or the kind has no control class.
  wxWindow* CreateWindow(wxWindow* parent, BaseApp* application) const;
};

using ControlTemplateList = std::vector<ControlTemplate>;

// The first template whose name equals the name without regard to case; null when none.
const ControlTemplate* FindControlTemplate(const ControlTemplateList& list, const CStdString& name);
// Makes every template's window under one parent, in order; windows[i] belongs to list[i].
void CreateTemplateWindows(const ControlTemplateList& list, wxWindow* parent, BaseApp* application,
                           std::vector<wxWindow*>& windows);
