// The one table between the stored style numbers of the templates (an older toolkit's values,
// as the keyword map and the templates keep them) and the styles of wxWidgets 3.2, applied where
// a control or window is made. Most bits kept their values; the rest moved or went.
#pragma once

enum class StyleTarget {
  kControl,     // any control or panel: the common window bits only
  kFrame,       // top-level frame: keeps its close box
  kDialog,      // modal dialog: keeps its close box
  kText,        // text control: the numeric-input bit is the edit box's own
  kSplitter,    // splitter window: the border bit moved, the full-sash bit went
  kFileDialog,  // the file dialog's flags
  kDirDialog,   // the directory dialog's flags
};

// The stored value is 32 bits, as the templates keep it; the high bits extend as the toolkit's own
// constants do.
long TranslateStyle(StyleTarget target, int stored);

// The Windows extended-style bits the templates and the right-to-left rule use.
constexpr int kExStyleRight = 0x1000;
constexpr int kExStyleRtlReading = 0x2000;
constexpr int kExStyleLeftScrollBar = 0x4000;
constexpr int kExStyleNoInheritLayout = 0x100000;
constexpr int kExStyleLayoutRtl = 0x400000;

// The extended bits the right-to-left rule adds: mirrored layout from Windows 2000 on and on
// the 95/98/ME family, right-to-left reading and right alignment on NT 4 (an OSInfo type).
int RtlExtendedStyle(int osType);
