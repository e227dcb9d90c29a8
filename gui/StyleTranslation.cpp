#include "StyleTranslation.h"

#include <wx/defs.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/splitter.h>

#include "common/OSInfo.h"

namespace {

// The older toolkit's values of the bits that moved or went.
constexpr long kOldNo3d = 0x00800000;    // now wxALWAYS_SHOW_SB
constexpr long kOldTextNumber = 0x0001;  // now wxTE_WORDWRAP
constexpr long kOldSplitterBorder = 0x0020;
constexpr long kOldSplitterFullSash = 0x0400;  // now wxSP_NO_XP_THEME
constexpr long kOldFileOpen = 0x0001;
constexpr long kOldFileSave = 0x0002;
constexpr long kOldFileOverwritePrompt = 0x0004;
constexpr long kOldFileMustExist = 0x0010;
constexpr long kOldFileMultiple = 0x0020;
constexpr long kOldFileChangeDir = 0x0040;

long Move(int stored, long oldBit, long newBit) {
  return (stored & oldBit) ? newBit : 0;
}

}  // namespace

long TranslateStyle(StyleTarget target, int stored) {
  switch (target) {
    case StyleTarget::kFileDialog:
      return Move(stored, kOldFileOpen, wxFD_OPEN) | Move(stored, kOldFileSave, wxFD_SAVE) |
             Move(stored, kOldFileOverwritePrompt, wxFD_OVERWRITE_PROMPT) |
             Move(stored, kOldFileMustExist, wxFD_FILE_MUST_EXIST) |
             Move(stored, kOldFileMultiple, wxFD_MULTIPLE) |
             Move(stored, kOldFileChangeDir, wxFD_CHANGE_DIR);
    case StyleTarget::kDirDialog:
      // The new-folder button the old flag asked for is always there now.
      return wxDD_DEFAULT_STYLE;
    default:
      break;
  }

  long style = stored & ~kOldNo3d;
  switch (target) {
    case StyleTarget::kFrame:
    case StyleTarget::kDialog:
      if (style & wxSYSTEM_MENU) style |= wxCLOSE_BOX;
      break;
    case StyleTarget::kText:
      style &= ~kOldTextNumber;
      break;
    case StyleTarget::kSplitter:
      style = (style & ~(kOldSplitterBorder | kOldSplitterFullSash)) |
              Move(stored, kOldSplitterBorder, wxSP_BORDER);
      break;
    default:
      break;
  }
  return style;
}

int RtlExtendedStyle(int osType) {
  if (osType == OSInfo::kWindowsNT4) return kExStyleRtlReading | kExStyleRight;
  return kExStyleLayoutRtl | kExStyleNoInheritLayout;
}
