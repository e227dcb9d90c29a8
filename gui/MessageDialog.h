// The message box of the whole program: the toolkit's message dialog in its construction, shown
// through the system's MessageBoxA, so that the machine journals every box and can answer it.
#pragma once

#include <wx/msgdlg.h>

#include "common/StdString.h"

class MessageDialog : public wxMessageDialog {
 public:
  // style holds the toolkit's bits (wxOK, wxYES_NO, wxICON_EXCLAMATION ...).
  MessageDialog(wxWindow* parent, const CStdString& message, const CStdString& caption, long style,
                const wxPoint& position = wxDefaultPosition);

  // The toolkit id of the pressed button: wxID_OK, wxID_YES, wxID_NO, else wxID_CANCEL.
  // Shown through MessageBoxA on any thread.
  int ShowModal() override;

  // The MessageBoxA type for the toolkit style bits: task-modal without an owner, read and
  // aligned right to left for such a language.
  static unsigned BoxType(long style, bool hasOwner, bool rightToLeft);
  // The box without a window object of its own, so any thread may ask for it: the toolkit's
  // dialog, when one is needed, is shown by the main thread while the caller waits.
  static int Show(const CStdString& message, const CStdString& caption, long style, bool hasOwner);

 private:
  // The parent; without one the program's window in the foreground, else its top window, when
  // shown; null when none fits. The box is never the toolkit's own, so the owner only decides
  // its modality.
  wxWindow* FindOwner();

  CStdString message_;
  CStdString caption_;
  long style_;
};

// The dialog's buttons for the toolkit style bits, labelled in the program's language.
void LabelMessageButtons(wxMessageDialog& dialog, long style);

// Lets MessageBoxA show real boxes with the toolkit when no answer was scripted.
void InstallMessageBoxPresenter();
