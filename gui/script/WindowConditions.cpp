#include "WindowConditions.h"

#include <wx/splitter.h>
#include <wx/window.h>

#include "ScriptControl.h"
#include "common/NlsFile.h"
#include "gui/ControlValues.h"
#include "gui/ListControls.h"
#include "gui/MessageDialog.h"
#include "gui/SplitterPanes.h"
#include "gui/Tree.h"
#include "gui/WindowRegistry.h"

namespace ScriptConditions {
namespace {

// wxWidgets 2.x style bits of the question boxes.
constexpr long kYesNo = 0xA;
constexpr long kYesNoQuestion = 0x48A;  // wxYES_NO, wxNO_DEFAULT, wxICON_QUESTION
constexpr long kOkCancel = 0x15;        // wxOK, wxCANCEL, wxCENTRE
constexpr int kIdOk = 5100;
constexpr int kIdYes = 5103;

Tree* namedTree(const CStdString& name) {
  return dynamic_cast<Tree*>(WindowRegistry::GetWindowByName(name));
}

// The window is the named pane of the splitter, and both are shown.
bool isSplitterPane(wxWindow* window, const CStdString& splitterName, const CStdString& pane) {
  auto* splitter = dynamic_cast<wxSplitterWindow*>(WindowRegistry::GetWindowByName(splitterName));
  if (!window || !splitter) return false;
  return GetSplitterShownPane(splitter, SplitterPaneNamed(pane)) == window && window->IsShown() &&
         splitter->IsShown();
}

}  // namespace

bool resolveArgument(const CStdString& text, CStdString& resolved) {
  return ScriptControl::resolveString(text, resolved);
}

CStdString controlValue(const CStdString& name) {
  const int id = WindowRegistry::GetId(name);
  return id == -1 ? CStdString() : WindowRegistry::GetValue(id);
}

int controlItemCount(const CStdString& name) {
  return GetControlItemCount(name);
}

bool findListItem(const CStdString& list, const CStdString& label, bool& found) {
  auto* control = dynamic_cast<ListBox*>(WindowRegistry::GetWindowByName(list));
  // Like every missing window, a missing list control is no message, only a false condition.
  if (!control) return false;
  found = control->FindItem(-1, label.ToWxString()) != wxNOT_FOUND;
  return true;
}

bool isWindowActive(const std::vector<CStdString>& arguments) {
  if (arguments.size() != 2) return false;
  wxWindow* window = WindowRegistry::GetWindowByName(arguments[0]);
  const int dot = arguments[1].Find('.');
  if (dot >= 0) return isSplitterPane(window, arguments[1].Left(dot), arguments[1].Mid(dot + 1));
  wxWindow* container = WindowRegistry::GetWindowByName(arguments[1]);
  return window && container && window->IsShown() && container->IsShown() &&
         window->GetParent() == container;
}

bool isTreeItemChecked(const std::vector<CStdString>& arguments, bool fullOnly) {
  if (arguments.empty() || arguments.size() > 2) return false;
  Tree* tree = namedTree(arguments[0]);
  if (!tree) return false;
  const CStdString path = arguments.size() == 2 ? arguments[1] : controlValue(arguments[0]);
  const TreeModel& model = tree->Model();
  const TreeModel::Item item = model.FindItem(path, false);
  if (item == TreeModel::kInvalid) return false;
  return fullOnly ? model.IsItemFullChecked(item) : model.IsItemChecked(item);
}

bool doesTreeNodeExist(const std::vector<CStdString>& arguments) {
  if (arguments.size() != 2) return false;
  Tree* tree = namedTree(arguments[0]);
  return tree && tree->Model().FindItem(arguments[1], false) != TreeModel::kInvalid;
}

bool isTreeUnchecked(const std::vector<CStdString>& arguments) {
  if (arguments.size() != 1) return false;
  Tree* tree = namedTree(arguments[0]);
  if (!tree) return false;
  const TreeModel& model = tree->Model();
  for (TreeModel::Item item : model.GetChildren(TreeModel::kRoot))
    if (model.IsItemChecked(item)) return false;
  return true;
}

bool promptMessage(const std::vector<CStdString>& arguments) {
  if (arguments.size() != 2 && arguments.size() != 3) return false;
  long style = kYesNo;
  if (arguments.size() == 3 && arguments[2].CompareNoCase("YesNo") == 0)
    style = kYesNoQuestion;
  else if (arguments.size() == 3 && arguments[2].CompareNoCase("OkCancel") == 0)
    style = kOkCancel;
  MessageDialog box(nullptr, ResolveText(arguments[0]), ResolveText(arguments[1]), style);
  const int answer = box.ShowModal();
  return answer == kIdYes || answer == kIdOk;
}

}  // namespace ScriptConditions
