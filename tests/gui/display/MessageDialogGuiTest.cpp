#include <windows.h>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>

#include "WindowFixture.h"
#include "gui/MessageDialog.h"
#include "winsim/Journal.h"
#include "winsim/MessageBoxes.h"

namespace {

using namespace winsim::testing;

class MessageDialogGuiTest : public WindowFixture {
 protected:
  // Shows a box without parent answered with the word; the toolkit id it returned and the type
  // the system saw.
  static std::pair<int, unsigned> Show(long style, const char* answer) {
    winsim::QueueMessageBoxAnswer(answer);
    MessageDialog box(nullptr, "Remove it?", "Suite", style);
    const int id = box.ShowModal();
    const auto boxes = winsim::JournalEntries("MessageBox");
    return {id, boxes.empty() ? 0u : boxes.back()["type"].get<unsigned>()};
  }
};

// Without a parent the program's shown top window owns the box; with none shown the box is
// task-modal.
TEST_F(MessageDialogGuiTest, TheShownTopWindowOwnsABoxWithoutParent) {
  EXPECT_EQ(Show(0x4, "ok"),
            std::make_pair(static_cast<int>(wxID_OK), static_cast<unsigned>(MB_OK | MB_TASKMODAL)));
  wxTheApp->SetTopWindow(frame_);
  EXPECT_EQ(Show(0x4, "ok").second, static_cast<unsigned>(MB_OK | MB_TASKMODAL));  // hidden
  frame_->Show();
  EXPECT_EQ(Show(0x14, "cancel"),
            std::make_pair(static_cast<int>(wxID_CANCEL), static_cast<unsigned>(MB_OKCANCEL)));
}

// Under a right-to-left language the box reads and aligns right to left; its answers map to the
// toolkit's ids.
TEST_F(MessageDialogGuiTest, ArabicBoxesReadRightToLeftAndAnswersMapToToolkitIds) {
  machine_.WriteFile("C:\\Suite\\Config\\NLS\\ar.nls", "[Global]\nHello=Marhaba\n");
  NlsFile::LoadFile("C:\\Suite\\Config\\NLS\\ar.nls", "ar");
  const unsigned rtl = MB_RTLREADING | MB_RIGHT | MB_TASKMODAL;
  const struct {
    long style;
    const char* answer;
    int id;
    unsigned type;
  } cases[] = {
      {0xA, "no", 5104, MB_YESNO | rtl},
      {0x8a, "yes", 5103, MB_YESNO | MB_DEFBUTTON2 | rtl},
      {0x1A, "cancel", 5101, MB_YESNOCANCEL | rtl},
      {0x101, "ok", 5100, MB_OK | MB_ICONEXCLAMATION | rtl},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Show(c.style, c.answer), std::make_pair(c.id, c.type)) << std::hex << c.style;
  NlsFile::LoadFile("C:\\Suite\\Config\\NLS\\en.nls", "en");
}

// The buttons read in the program's language, from its language texts; a language without
// those texts keeps the toolkit's labels.
TEST_F(MessageDialogGuiTest, ButtonsReadInTheProgramsLanguage) {
  machine_.WriteFile("C:\\Suite\\Config\\NLS\\de.nls",
                     "[Global]\nYes=Ja\nNo=Nein\nOK=OK\nCancel=Abbrechen\n");
  NlsFile::LoadFile("C:\\Suite\\Config\\NLS\\de.nls", "de");
  wxMessageDialog yesNo(nullptr, "Text", "Caption", wxYES_NO);
  LabelMessageButtons(yesNo, wxYES_NO);
  EXPECT_EQ(yesNo.GetYesLabel(), "Ja");
  EXPECT_EQ(yesNo.GetNoLabel(), "Nein");
  wxMessageDialog okCancel(nullptr, "Text", "Caption", wxOK | wxCANCEL);
  LabelMessageButtons(okCancel, wxOK | wxCANCEL);
  EXPECT_EQ(okCancel.GetOKLabel(), "OK");
  EXPECT_EQ(okCancel.GetCancelLabel(), "Abbrechen");

  machine_.WriteFile("C:\\Suite\\Config\\NLS\\xx.nls", "[Global]\nHello=Hi\n");
  NlsFile::LoadFile("C:\\Suite\\Config\\NLS\\xx.nls", "xx");
  wxMessageDialog stock(nullptr, "Text", "Caption", wxYES_NO);
  const wxString toolkitYes = stock.GetYesLabel();
  LabelMessageButtons(stock, wxYES_NO);
  EXPECT_EQ(stock.GetYesLabel(), toolkitYes);
  NlsFile::LoadFile("C:\\Suite\\Config\\NLS\\en.nls", "en");
}

}  // namespace
