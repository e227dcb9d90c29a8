// The push buttons that open a chooser and write the choice into an edit box of their window
// before their click reaches the script: a file, or a folder.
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

class BrowseButton : public ExtButton {
 protected:
  // The target edit box is the one registered under the data's edit-box name now; a box made
  // later is not found.
  BrowseButton(wxWindow* parent, wxWindowID id, BrowseButtonData* data, const wxPoint& position,
               const wxSize& size, const CStdString& title, long dialogStyle);
  // A chosen path becomes the edit box's text and value; nothing for an empty one or without
  // an edit box.
  void takeChoice(const CStdString& path);
  static BrowseChooser& chooser();

  CStdString title_;
  long dialogStyle_;
  CStdString wildcard_;
  EditBox* target_ = nullptr;
  CStdString lastPath_;
};

class FileBrowse : public BrowseButton {
 public:
  // dialogStyle is the stored style (an older toolkit's file-dialog bits).
  FileBrowse(wxWindow* parent, wxWindowID id, BrowseButtonData* data, const wxPoint& position,
             const wxSize& size, const CStdString& title, int dialogStyle);
  void Click() override;
};

class DirBrowse : public BrowseButton {
 public:
  DirBrowse(wxWindow* parent, wxWindowID id, BrowseButtonData* data, const wxPoint& position,
            const wxSize& size, const CStdString& title, int dialogStyle);
  void Click() override;
};
