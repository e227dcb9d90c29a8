// The push buttons that open a chooser and write the choice into an edit box of their window
// before their click reaches the script: a file, a folder, a printer or a computer.
#pragma once

#include "CheckControls.h"
#include "common/StdString.h"

class BrowseButtonData;
class EditBox;

// How the browse buttons ask for a path: the toolkit's modal dialogs unless another chooser is
// set (tests answer them). An empty path is a cancelled dialog.
class BrowseChooser {
 public:
  virtual ~BrowseChooser() = default;
  // style holds the toolkit's file-dialog bits.
  virtual CStdString ChooseFile(wxWindow* parent, const CStdString& title,
                                const CStdString& wildcard, long style) = 0;
  // style holds the toolkit's directory-dialog bits.
  virtual CStdString ChooseDirectory(wxWindow* parent, const CStdString& title, long style) = 0;
};

// Null restores the toolkit's dialogs; the chooser is not owned.
void SetBrowseChooser(BrowseChooser* chooser);

// Asks for a choice on a click, writes it into the target edit box, then runs the click.
class BrowseButton : public ExtButton {
 public:
  void Click() override;

 protected:
  // The target edit box is the one registered under the data's edit-box name now; a box made
  // later is not found. storesValue: the choice is also stored as the box's registry value
  // here, not only by the box's own change handling.
  BrowseButton(wxWindow* parent, wxWindowID id, BrowseButtonData* data, const wxPoint& position,
               const wxSize& size, const CStdString& title, long dialogStyle, bool storesValue);
  // The text chosen; empty when the chooser was cancelled or chose nothing usable.
  virtual CStdString Choose() = 0;
  static BrowseChooser& chooser();

  CStdString title_;
  long dialogStyle_;
  CStdString wildcard_;

 private:
  EditBox* target_ = nullptr;
  bool storesValue_;
  CStdString lastPath_;
};

class FileBrowse : public BrowseButton {
 public:
  // dialogStyle is the stored style (an older toolkit's file-dialog bits).
  FileBrowse(wxWindow* parent, wxWindowID id, BrowseButtonData* data, const wxPoint& position,
             const wxSize& size, const CStdString& title, int dialogStyle);

 protected:
  CStdString Choose() override;
};

class DirBrowse : public BrowseButton {
 public:
  DirBrowse(wxWindow* parent, wxWindowID id, BrowseButtonData* data, const wxPoint& position,
            const wxSize& size, const CStdString& title, int dialogStyle);

 protected:
  CStdString Choose() override;
};

// The shell's printer or computer chooser, rooted at the network.
class SHBrowse : public BrowseButton {
 public:
  static constexpr int kPrinterMode = 0;
  static constexpr int kComputerMode = 1;

  SHBrowse(wxWindow* parent, wxWindowID id, BrowseButtonData* data, const wxPoint& position,
           const wxSize& size, const CStdString& title, int mode);

 protected:
  // A printer's path (a printer with none chooses nothing) or a computer's display name.
  CStdString Choose() override;

 private:
  wxWindow* parent_;
  int mode_;
};
