/*
 * Checks how style numbers stored in templates are turned into wxWidgets flags, and which extended
 * style stands for right-to-left layout on each Windows family. Both functions are called directly
 * with plain numbers, so no window or fixture is needed.
 */
#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include "common/OSInfo.h"
#include "gui/StyleTranslation.h"

namespace {

// The target matters because one bit has several meanings: 0x20 is a smooth gauge for a control,
// multi-line for a text and a border for a splitter. A stored system menu (0x800) also brings the
// close box, which a caption alone does not.
TEST(StyleTranslationTest, StoredStylesBecomeTheToolkitsStyles) {
  const struct {
    StyleTarget target;
    int stored;
    long translated;
  } cases[] = {
      // The stored default frame style keeps its close box.
      {StyleTarget::kFrame, 0x20400E40, wxDEFAULT_FRAME_STYLE},
      {StyleTarget::kDialog, 0x20000800, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX},
      {StyleTarget::kFrame, 0x20000000, wxCAPTION},
      // Borders kept their values; NO_3D is now the always-shown scroll bar.
      {StyleTarget::kControl, 0x2000020, wxBORDER_SIMPLE | wxGA_SMOOTH},
      {StyleTarget::kControl, 0x800000 | 0x8000000, wxBORDER_SUNKEN},
      {StyleTarget::kControl, static_cast<int>(0xc0080000u),
       wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL},
      // The numeric-input bit is the edit box's own, not word wrap.
      {StyleTarget::kText, 0x1 | 0x20 | 0x10, wxTE_MULTILINE | wxTE_READONLY},
      {StyleTarget::kSplitter, 0x20 | 0x80, wxSP_BORDER | wxSP_LIVE_UPDATE},
      {StyleTarget::kSplitter, 0x400 | 0x300, wxSP_3D},
      {StyleTarget::kFileDialog, 0x41, wxFD_OPEN | wxFD_CHANGE_DIR},
      {StyleTarget::kFileDialog, 0x08 | 0x10 | 0x20, wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE},
      {StyleTarget::kDirDialog, 0x80, wxDD_DEFAULT_STYLE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TranslateStyle(c.target, c.stored), c.translated)
        << static_cast<int>(c.target) << " " << std::hex << c.stored;
}

// XP and 98 share one value, while NT4 gets 0x3000, the same sum its two NT names give when parsed
// from EXSTYLE.
TEST(StyleTranslationTest, RightToLeftStylePerFamily) {
  EXPECT_EQ(RtlExtendedStyle(OSInfo::kWindowsXP), 0x500000);
  EXPECT_EQ(RtlExtendedStyle(OSInfo::kWindows98), 0x500000);
  EXPECT_EQ(RtlExtendedStyle(OSInfo::kWindowsNT4), 0x3000);
}

}  // namespace
