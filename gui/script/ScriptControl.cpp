/*
 * Runs the GUI script in two steps that share one State: parseSection turns a section into action
 * lines and appends them to the queue, and RunScript takes the queue over and carries the lines
 * out. Initialize comes first, as it loads the script and hands the windows their way in. Each
 * line is offered to the extension, then looked up among the built-in actions. RunSection goes
 * through both steps again from inside a run, so runs can nest; an action answering false ends
 * them all.
 */
#include "ScriptControl.h"

#include <cstdlib>

#include <windows.h>
#include <wx/splitter.h>
#include <wx/window.h>

#include "ScriptBlock.h"
#include "ScriptExtension.h"
#include "ScriptFile.h"
#include "ScriptListActions.h"
#include "ScriptTreeActions.h"
#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "removal/FileRemoval.h"
#include "common/NlsFile.h"
#include "common/PathObject.h"
#include "common/Reboot.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"
#include "common/system/Launcher.h"
#include "common/system/SystemControl.h"
#include "gui/BaseApp.h"
#include "gui/ControlTemplate.h"
#include "gui/ControlValues.h"
#include "gui/MessageDialog.h"
#include "gui/SplitterPanes.h"
#include "gui/WindowRegistry.h"
#include "gui/WindowScript.h"
#include "gui/Windows.h"

namespace ScriptControl {
namespace {

using Arguments = std::vector<CStdString>;
// An action of the runner; false stops the run (as "Break" does).
using Action = bool (*)(wxWindow* window, const Arguments& arguments);

// Application and extension are borrowed pointers, null until Initialize sets them, which is why
// the actions test them before use. The queue holds action lines between parseSection, which fills
// it, and takeQueuedActions, which empties it.
struct State {
  BaseApp* application = nullptr;
  ScriptExtension* extension = nullptr;
  ScriptFile script;
  std::vector<CStdString> queue;
  // How many "RunSection" runs enclose the current one.
  int sectionDepth = 0;
};

// The one instance, created on first use. No lock is taken around it, so the runner has to stay on
// one thread, the one that owns the windows.
State& state() {
  static State instance;
  return instance;
}

// wxWidgets 2.x style bits of the message boxes.
constexpr long kOk = 0x4;
constexpr long kCancel = 0x10;
constexpr long kIconExclamation = 0x100;
constexpr long kIconHand = 0x200;

// CREATE_NEW_PROCESS_GROUP, NORMAL_PRIORITY_CLASS and DETACHED_PROCESS.
constexpr DWORD kLaunchFlags = 0x228;

}  // namespace

bool isKeyword(const CStdString& argument, const char* keyword) {
  return argument.CompareNoCase(keyword) == 0;
}

// For callers that can live with an empty text: without an extension nothing resolves and the
// result is empty. Actions that must tell a failure from an empty value call resolveString
// themselves.
CStdString resolved(const CStdString& text) {
  CStdString value;
  resolveString(text, value);
  return value;
}

namespace {

// The false passes from RunScript through RunSection to the enclosing run, so "Break" in an inner
// section also stops the sections that called it.
bool Break(wxWindow*, const Arguments&) {
  return false;
}

bool ExitApp(wxWindow*, const Arguments& arguments) {
  if (arguments.empty() || arguments.size() > 2) return true;
  const bool prompt = isKeyword(arguments[0], "prompt");
  // Set before the application is asked to exit, so the flag is in place by then. It is assigned
  // either way: a call without "reboot" takes back a request made earlier.
  RebootRequired = arguments.size() == 2 && isKeyword(arguments[1], "reboot");
  if (state().application) state().application->ExitApp(prompt);
  return true;
}

bool ShowMessage(wxWindow*, const Arguments& arguments) {
  if (arguments.size() != 3) {
    GetDebugLog() << "ScriptControl::RunScript:ShowMessage: Invalid parameters." << std::endl;
    return true;
  }
  long style = kOk;
  if (isKeyword(arguments[2], "Cancel"))
    style = kCancel;
  else if (isKeyword(arguments[2], "Error"))
    style = kIconExclamation;
  MessageDialog box(nullptr, resolved(arguments[0]), ResolveText(arguments[1]), style);
  box.ShowModal();
  return true;
}

// Looks the named window up; logs "ScriptControl::RunScript:<action>: <what> is invalid : name"
// when there is none.
wxWindow* namedWindow(const char* action, const char* what, const CStdString& name) {
  wxWindow* found = WindowRegistry::GetWindowByName(name);
  if (!found)
    GetDebugLog() << "ScriptControl::RunScript:" << action << ": " << what
                  << " is invalid : " << name << std::endl;
  return found;
}

// Answers true so that an action can return it directly: a badly written line is logged and
// skipped, and the run goes on with the next.
bool invalidParameters(const char* action) {
  GetDebugLog() << "ScriptControl::RunScript:" << action << ": Invalid parameters." << std::endl;
  return true;
}

// Any second argument other than "true", a misspelt one included, disables the window.
bool EnableWindow(wxWindow*, const Arguments& arguments) {
  if (arguments.size() != 2) return invalidParameters("EnableWindow");
  if (wxWindow* target = namedWindow("EnableWindow", "Window", arguments[0]))
    target->Enable(isKeyword(arguments[1], "true"));
  return true;
}

bool ShowWindow(wxWindow*, const Arguments& arguments) {
  if (arguments.size() != 2) return invalidParameters("ShowWindow");
  if (wxWindow* target = namedWindow("ShowWindow", "Window", arguments[0]))
    target->Show(isKeyword(arguments[1], "true"));
  return true;
}

bool SetFocus(wxWindow*, const Arguments& arguments) {
  if (arguments.size() != 1) return invalidParameters("SetFocus");
  if (wxWindow* target = namedWindow("SetFocus", "Control", arguments[0])) target->SetFocus();
  return true;
}

// The position is relative to the window's parent, as wxWidgets takes it. A wrong number of
// arguments or an unknown window is passed over without a log entry.
bool MoveWindow(wxWindow*, const Arguments& arguments) {
  if (arguments.size() != 3) return true;
  if (wxWindow* target = WindowRegistry::GetWindowByName(arguments[0]))
    target->Move(atoi(arguments[1].c_str()), atoi(arguments[2].c_str()));
  return true;
}

bool ChangeWindow(wxWindow* window, const Arguments& arguments) {
  if (arguments.size() != 2 && arguments.size() != 3) return invalidParameters("ChangeWindow");
  const bool capture = arguments.size() == 3 && isKeyword(arguments[2], "capture");
  // The qualified name picks the public function with four parameters, not this action of the same
  // name.
  ScriptControl::ChangeWindow(window, arguments[0], arguments[1], capture);
  return true;
}

bool SetValue(wxWindow*, const Arguments& arguments) {
  if (arguments.empty()) return invalidParameters("SetValue");
  CStdString value;
  // With one argument the value stays empty and the control is cleared. A second argument that
  // does not resolve leaves the control as it was, so a failed lookup does not wipe what it shows.
  if (arguments.size() > 1 && !resolveString(arguments[1], value)) {
    GetDebugLog() << "ScriptControl::RunScript:SetValue: Unable to resolve script string : "
                  << arguments[1] << std::endl;
    return true;
  }
  SetControlValue(arguments[0], value);
  return true;
}

bool SetMaxSize(wxWindow*, const Arguments& arguments) {
  CStdString size;
  if (arguments.size() == 2 && resolveString(arguments[1], size))
    SetControlMaxSize(arguments[0], size);
  return true;
}

bool ClearControl(wxWindow*, const Arguments& arguments) {
  if (arguments.size() != 1) return invalidParameters("ClearControl");
  ClearControlItems(arguments[0]);
  return true;
}

bool RemoveData(wxWindow*, const Arguments& arguments) {
  if (arguments.size() != 2) return invalidParameters("RemoveData");
  CStdString text;
  // The rows given back to the list's source are what the list shows again.
  if (resolveString(arguments[1], text)) RemoveListItem(arguments[0], text, true);
  return true;
}

// "softRefresh" counts only as the last of three arguments and "trimSpace" only as the last of
// four, so a call can have one or the other, not both.
bool AddValue(wxWindow*, const Arguments& arguments) {
  if (arguments.size() < 2 || arguments.size() > 4) return invalidParameters("AddValue");
  const bool soft = arguments.size() == 3 && isKeyword(arguments[2], "softRefresh");
  const bool trim = arguments.size() == 4 && isKeyword(arguments[3], "trimSpace");
  std::vector<CStdString> pieces;
  StringTokenizer(arguments[1], '|', 0).Tokenize(pieces);
  CStdString row;
  for (size_t i = 0; i < pieces.size(); ++i) {
    // Each cell is resolved by itself and the bars are put back afterwards. If two cells resolve
    // to "Front Desk" and "on line", the row is "Front Desk|on line", or with "trimSpace"
    // "FrontDesk|online": blanks inside a cell go too, not just those at its ends.
    CStdString piece = resolved(pieces[i]);
    if (trim) piece.Replace(" ", "");
    row += (i ? "|" : "") + piece;
  }
  AddControlValue(arguments[0], ResolveText(row), soft);
  return true;
}

bool showTopWindow(bool show) {
  wxWindow* top = state().application ? state().application->GetTopWindow() : nullptr;
  if (top) top->Show(show);
  return true;
}

bool HideMainFrame(wxWindow*, const Arguments&) {
  return showTopWindow(false);
}
bool ShowMainFrame(wxWindow*, const Arguments&) {
  return showTopWindow(true);
}

bool RunSection(wxWindow* window, const Arguments& arguments) {
  if (arguments.size() != 1) return true;
  State& current = state();
  // Stops a section that runs itself, directly or through others, before the recursion exhausts
  // the stack. The false ends the enclosing runs as well.
  if (current.sectionDepth >= kMaxSectionDepth) {
    GetDebugLog() << "ScriptControl::RunScript:RunSection: Sections nested too deeply, the run "
                     "stops at : "
                  << arguments[0] << std::endl;
    return false;
  }
  // Parsing and running follow each other directly, so the inner run takes what was just queued,
  // while the outer run works on lines it has already taken. The result is not needed: an unknown
  // section adds nothing to the queue.
  parseSection(arguments[0]);
  ++current.sectionDepth;
  const bool finished = RunScript(window);
  --current.sectionDepth;
  return finished;
}

bool OpenHelpFile(wxWindow*, const Arguments& arguments) {
  if (arguments.size() != 3) return true;
  ShowWinHelp(nullptr, resolved(arguments[0]), static_cast<UINT>(atoi(arguments[1].c_str())),
              static_cast<ULONG_PTR>(atoi(arguments[2].c_str())));
  return true;
}

// "RunProgram" and "RunProgramAsUser" (program[, mode][, parameters][, message, title]).
void runProgram(const Arguments& arguments, bool asUser) {
  if (arguments.empty() || arguments.size() > 5) return;
  const PathObject program(resolved(arguments[0]));
  // Checked first so that a wrong path gets a log entry of its own instead of a launch error.
  if (!FileOp::Exists(program)) {
    GetDebugLog() << "ScriptControl::RunScript:RunProgram-RunProgramAsUser: Invalid Command Path '"
                  << program.GetFullPath() << "'" << std::endl;
    return;
  }
  // The quotes keep a path with blanks together as one word of the command line.
  CStdString commandLine = "\"" + program.GetFullPath() + "\"";
  if (arguments.size() == 3) commandLine += " " + resolved(arguments[2]);
  const CStdString mode = arguments.size() >= 2 ? arguments[1] : CStdString();
  int errorCode = 0;
  if (isKeyword(mode, "shell")) {
    const auto result = reinterpret_cast<uintptr_t>(ShellExecuteA(
        nullptr, "open", program.GetFullPath().c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    errorCode = result >= 32 ? 0 : -1;
  } else {
    // The token is asked for only in the "AsUser" form and belongs to this function; a null token
    // is passed on for an ordinary launch.
    HANDLE token = asUser ? GetLimitedUserToken() : nullptr;
    if (isKeyword(mode, "wait")) {
      // Receives the program's exit code, which is not looked at: the log entry and the message
      // below depend on the launcher's own result.
      DWORD exitCode = 0;
      errorCode = static_cast<int>(LaunchProgramAndWait(commandLine, true, exitCode, true, token,
                                                        SW_SHOWNA, kLaunchFlags, true));
    } else {
      errorCode = static_cast<int>(LaunchProgramNoWait(commandLine, true, token, 0, kLaunchFlags));
    }
    // Closing the handle does not disturb a program that is still running, since a process has its
    // own reference to its token.
    if (token) CloseHandle(token);
  }
  if (errorCode == 0) return;
  GetDebugLog() << "ScriptControl::RunScript:RunProgram-RunProgramAsUser: Error code '" << errorCode
                << "' was returned when running the program " << commandLine << std::endl;
  // The user sees a box only when the script supplied all five arguments; with fewer, the failure
  // shows in the log alone.
  if (arguments.size() == 5) {
    MessageDialog box(nullptr, ResolveText(arguments[3]), ResolveText(arguments[4]), kIconHand);
    box.ShowModal();
  }
}

bool RunProgram(wxWindow*, const Arguments& arguments) {
  runProgram(arguments, false);
  return true;
}

bool RunProgramAsUser(wxWindow*, const Arguments& arguments) {
  runProgram(arguments, true);
  return true;
}

// Opens the target the way Windows associates it, so it can be a document as well as a program. An
// argument that resolves to nothing is skipped, and the outcome of the call is not examined.
bool RunShell(wxWindow*, const Arguments& arguments) {
  if (arguments.size() != 1) return true;
  const CStdString target = resolved(arguments[0]);
  if (!target.IsEmpty())
    ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return true;
}

bool DeleteDir(wxWindow*, const Arguments& arguments) {
  if (arguments.size() != 1) return true;
  CStdString directory;
  // A text that does not resolve must end the action here, or the removal would be called with a
  // path the script did not mean.
  if (!resolveString(arguments[0], directory)) {
    GetDebugLog() << "ScriptControl::RunScript:DeleteDir: Unable to resolve script string : "
                  << arguments[0] << std::endl;
    return true;
  }
  // The removal guard inside refuses roots, relative paths and the folders Windows keeps.
  WipeOutDirectory(PathObject(directory));
  return true;
}

bool PopupWindow(wxWindow* window, const Arguments& arguments) {
  BaseApp* application = state().application;
  if (arguments.size() != 1 || !application) return invalidParameters("PopupWindow");
  ::PopupWindow popup(window, arguments[0], application);
  // Modal, so the remaining lines of this run wait until the popup closes. Those lines are already
  // out of the queue, so sections parsed for the popup meanwhile do not mix with them.
  popup.ShowModal();
  return true;
}

bool GoBack(wxWindow* window, const Arguments&) {
  BaseApp* application = state().application;
  if (!application || application->GetWindowHistory().empty()) return true;
  std::vector<CStdString>& history = application->GetWindowHistory();
  // Copied because the entry is removed before it is used. Removing it first means a malformed
  // entry is dropped and cannot block the older ones beneath it.
  const CStdString entry = history.back();
  history.pop_back();
  std::vector<CStdString> parts;
  StringTokenizer(entry, ',', 0).Tokenize(parts);
  // ChangeWindow writes an entry as the window's name, a comma and the target: "PageA,Frame.P"
  // asks for "PageA" to be put back into pane "P" of "Frame".
  if (parts.size() != 2) return true;
  if (parts[0].IsEmpty() || parts[1].IsEmpty()) {
    GetDebugLog() << "ScriptControl::RunScript:GoBack: Problem with stored windows." << std::endl;
    return true;
  }
  // Capture is off, since recording the way back would add a new entry and the next "GoBack" would
  // return here instead of going further back.
  ScriptControl::ChangeWindow(window, parts[0], parts[1], false);
  return true;
}

bool ResizeWindow(wxWindow*, const Arguments& arguments) {
  if (arguments.size() != 3) return true;
  wxWindow* target = WindowRegistry::GetWindowByName(arguments[0]);
  const int width = atoi(arguments[1].c_str());
  const int height = atoi(arguments[2].c_str());
  // A ChildWindow gets a new virtual size, the area it can scroll over, while its outer size
  // stays; other windows are resized themselves. The cast of a null target is null, so an unknown
  // name falls through both branches.
  if (auto* panel = dynamic_cast<ChildWindow*>(target))
    panel->SetVirtualSize(width, height);
  else if (target)
    target->SetSize(width, height);
  return true;
}

// The windows' way to the runner.
class RunnerWindowScript : public WindowScript {
 public:
  bool ParseSection(const CStdString& section) override { return parseSection(section); }
  bool RunQueued(wxWindow* window) override { return RunScript(window); }
  bool ResolveString(const CStdString& text, CStdString& resolved) override {
    return resolveString(text, resolved);
  }
};

struct BuiltIn {
  const char* name;
  // Null: the action needs a control class or the tree, which the script does not reach yet;
  // it does nothing.
  Action action;
};

// In the order they are tested.
const BuiltIn kBuiltIns[] = {
    {"Break", Break},
    {"ExitApp", ExitApp},
    {"ShowMessage", ShowMessage},
    {"SetValue", SetValue},
    {"SetMaxSize", SetMaxSize},
    {"SetBoxParameters", ListActions::SetBoxParameters},
    {"RefreshGrid", ListActions::RefreshGrid},
    {"ClearControl", ClearControl},
    {"RemoveData", RemoveData},
    {"UpdateListValue", ListActions::UpdateListValue},
    {"AddValue", AddValue},
    {"EnableWindow", EnableWindow},
    {"HideMainFrame", HideMainFrame},
    {"ShowMainFrame", ShowMainFrame},
    {"ShowWindow", ShowWindow},
    {"PopupWindow", PopupWindow},
    {"ChangeWindow", ChangeWindow},
    {"ShowMenu", ListActions::ShowMenu},
    {"GoBack", GoBack},
    {"SetFocus", SetFocus},
    {"AddTreeItem", TreeActions::AddTreeItem},
    {"ChangeTreeWindow", TreeActions::ChangeTreeWindow},
    {"SaveTree", TreeActions::SaveTree},
    {"SetTreeItemText", TreeActions::SetTreeItemText},
    {"DeleteTreeItem", TreeActions::DeleteTreeItem},
    {"EnableTreeItem", TreeActions::EnableTreeItem},
    {"ExpandTreeItem", TreeActions::ExpandTreeItem},
    {"CheckTreeItem", TreeActions::CheckTreeItem},
    {"CheckEntireTree", TreeActions::CheckEntireTree},
    {"SelectTreeItem", TreeActions::SelectTreeItem},
    {"RunSection", RunSection},
    {"MoveWindow", MoveWindow},
    {"ResizeWindow", ResizeWindow},
    {"PrintTestPage", ListActions::PrintTestPage},
    {"OpenHelpFile", OpenHelpFile},
    {"RunProgram", RunProgram},
    {"RunProgramAsUser", RunProgramAsUser},
    {"RunShell", RunShell},
    {"ToggleTreeItems", TreeActions::ToggleTreeItems},
    {"ReparentTreeItem", TreeActions::ReparentTreeItem},
    {"HideTreeItem", TreeActions::HideTreeItem},
    {"SetTreeItemDep", TreeActions::SetTreeItemDep},
    {"DeleteDir", DeleteDir},
    {"SetTreeItemAttrib", TreeActions::SetTreeItemAttrib},
};

}  // namespace

// Application, extension and window script are set before the file is looked for, so they stay in
// place even when the answer is false. A missing file leaves the script loaded before untouched,
// because it is cleared only once the new file is known to exist.
bool Initialize(BaseApp* application, ScriptExtension* extension, const CStdString& fileName) {
  State& current = state();
  current.application = application;
  current.extension = extension;
  // Static, so that the address handed over stays valid after this function returns.
  static RunnerWindowScript windowScript;
  SetWindowScript(&windowScript);
  // Without a directory the file is looked for in "config" beside the program's directory: for a
  // program in "C:\App\bin", the name "setup.cgf" means "C:\App\config\setup.cgf" and an empty
  // name "C:\App\config\main.cgf". A name with a directory is used as given.
  PathObject folder = SystemPath(SystemPath::kProgramDirectory).GetParent();
  folder.AppendDirectory("config");
  PathObject path(fileName);
  if (fileName.IsEmpty()) {
    path = folder;
    path.SetFileName("main.cgf");
  } else if (!path.HasDirectory()) {
    path = folder;
    path.SetFileName(fileName);
  }
  if (!FileOp::Exists(path)) {
    GetDebugLog() << "ScriptControl::Initialize: Script file does not exist:" << path.GetFullPath()
                  << std::endl;
    return false;
  }
  current.script.Clear();
  return current.script.Load(path.GetFullPath());
}

namespace {

// Puts the window into a pane of the splitter and answers the window that held the pane before
// (the same window when it was there already), null when the pane was empty.
wxWindow* changePane(wxSplitterWindow* splitter, const CStdString& pane, wxWindow* replacement) {
  const SplitterPane named = SplitterPaneNamed(pane);
  // An unknown pane name ends here, before the replacement has been moved to another parent.
  if (named == SplitterPane::kNone) return nullptr;
  const bool first = named == SplitterPane::kFirst;
  // Has to come before the calls below, as a splitter manages only windows that are its own
  // children.
  replacement->Reparent(splitter);
  wxWindow* previous =
      first ? GetSplitterFirstPane(splitter, false) : GetSplitterShownPane(splitter, named);
  // Nothing is shown yet, so the window becomes the splitter's single pane.
  if (first && !splitter->IsSplit() && !previous) {
    splitter->Initialize(replacement);
    splitter->SetSashPosition(splitter->GetSashPosition());
    replacement->Show();
    return nullptr;
  }
  // The second pane does not exist while the splitter is unsplit, so the window already there is
  // kept and the splitter is split to make room. Nothing was displaced, hence the null.
  if (!first && !splitter->IsSplit()) {
    wxWindow* only = GetSplitterFirstPane(splitter, true);
    const int sash = splitter->GetSashPosition();
    // The splitter class itself swaps the panes of a mirrored vertical split.
    if (splitter->GetSplitMode() == wxSPLIT_VERTICAL)
      splitter->SplitVertically(only, replacement, sash);
    else
      splitter->SplitHorizontally(only, replacement, sash);
    replacement->Show();
    return nullptr;
  }
  // ReplaceWindow neither hides nor destroys the old window, so it is hidden here and can be
  // brought back later. A window already in the pane is left alone, which avoids hiding it.
  if (previous && previous != replacement) {
    previous->Hide();
    splitter->ReplaceWindow(previous, replacement);
    replacement->Show();
  }
  return previous;
}

}  // namespace

// A target with a dot means a pane, the splitter's name before the dot and the pane's after it;
// without one it names a window whose place is taken. A window that is already registered is
// reused with its present content, and only an unknown name is built from its template.
void ChangeWindow(wxWindow* window, const CStdString& name, const CStdString& target,
                  bool capture) {
  BaseApp* application = state().application;
  wxWindow* replacement = WindowRegistry::GetWindowByName(name);
  if (!replacement && application) {
    if (const ControlTemplate* element = application->GetTemplateElement("ROOT", name))
      replacement = element->CreateWindow(window, application);
  }
  const int dot = target.Find('.');
  if (dot >= 0) {
    auto* splitter =
        dynamic_cast<wxSplitterWindow*>(WindowRegistry::GetWindowByName(target.Left(dot)));
    if (!replacement || !splitter) return;
    wxWindow* previous = changePane(splitter, target.Mid(dot + 1), replacement);
    // The history lets "GoBack" put the window that held the pane back.
    if (capture && application && previous)
      application->GetWindowHistory().push_back(WindowRegistry::GetName(previous->GetId()) + "," +
                                                target);
    return;
  }
  // In this form the old window is hidden, not destroyed, and its size and parent pass to the new
  // one. Nothing is added to the history, whatever capture says, so "GoBack" does not undo it.
  wxWindow* replaced = WindowRegistry::GetWindowByName(target);
  if (!replacement || !replaced) return;
  replaced->Hide();
  replacement->SetClientSize(replaced->GetSize());
  replacement->Reparent(replaced->GetParent());
  replacement->Show();
}

// Only queues the section's actions, behind any that are waiting; RunScript has to follow to carry
// them out. A missing section answers false without a log entry, and after a failed parse nothing
// is queued, because Execute is not reached.
bool parseSection(const CStdString& name) {
  ScriptSection* section = state().script.FindSection(name);
  if (!section) return false;
  std::unique_ptr<ScriptBlock> block = createBlock(section);
  if (block->Parse() == -1) {
    GetDebugLog() << "ScriptControl::parseSection: Block parsing failed." << std::endl;
    return false;
  }
  block->Execute(state().queue);
  return true;
}

// Builds the section's name from three parts, such as "Main.Ok.Click". Like the two functions
// below it queues the actions and leaves running them to RunScript.
bool runEventSection(const CStdString& window, const CStdString& control, const CStdString& event) {
  return parseSection(window + "." + control + "." + event);
}

// The test for an empty name keeps a nameless window from picking up a section called just
// ".Init".
bool runInitSection(const CStdString& window) {
  return !window.IsEmpty() && parseSection(window + ".Init");
}

bool runEnableControlsSection(const CStdString& window) {
  return !window.IsEmpty() && parseSection(window + ".EnableControls");
}

bool RunScript(wxWindow* window) {
  // Sections parsed while this run goes on fill a fresh queue for their own run.
  std::vector<CStdString> lines;
  takeQueuedActions(lines);
  for (const CStdString& line : lines) {
    Arguments arguments;
    StringTokenizer(line, ',', 0).Tokenize(arguments);
    if (arguments.empty()) continue;
    // Copied before the erase, which shifts the arguments down by one so that actions find their
    // first argument at index 0.
    const CStdString name = arguments.front();
    arguments.erase(arguments.begin());
    if (ScriptExtension* extension = state().extension) {
      // The extension comes first and so can replace a built-in action of the same name. kStop
      // ends this run but answers true, so an enclosing run goes on, unlike after "Break". A
      // result other than kStop and kHandled leaves the line to the built-in actions.
      const int result = extension->RunCommand(name, arguments);
      if (result == ScriptExtension::kStop) return true;
      if (result == ScriptExtension::kHandled) continue;
    }
    const BuiltIn* builtIn = nullptr;
    for (const BuiltIn& candidate : kBuiltIns) {
      if (name.CompareNoCase(candidate.name) == 0) {
        builtIn = &candidate;
        break;
      }
    }
    if (!builtIn) {
      GetDebugLog() << "ScriptControl::RunScript: Action name is invalid: " << name << std::endl;
      continue;
    }
    // A false drops the rest of the lines; they are held here and not in the queue, so a later run
    // does not pick them up.
    if (builtIn->action && !builtIn->action(window, arguments)) return false;
  }
  return true;
}

// False without an extension, and the output is then left as the caller set it.
bool resolveString(const CStdString& text, CStdString& resolved) {
  ScriptExtension* extension = state().extension;
  return extension && extension->ResolveString(text, resolved);
}

// The extension may supply a block of its own, for instance one with variables and components. The
// plain block has neither, so in it "CheckVariable", "LookupDir" and "IsRebootSet" answer false.
// The -1 makes it read the whole section.
std::unique_ptr<ScriptBlock> createBlock(ScriptSection* section) {
  if (ScriptExtension* extension = state().extension) {
    if (std::unique_ptr<ScriptBlock> block = extension->CreateBlock(section)) return block;
  }
  return std::make_unique<ScriptBlock>(section, -1, nullptr, nullptr, nullptr);
}

void takeQueuedActions(std::vector<CStdString>& actions) {
  std::vector<CStdString>& queue = state().queue;
  actions.insert(actions.end(), queue.begin(), queue.end());
  // Emptied as part of taking, before any action runs, so a nested run does not repeat the lines
  // of the run around it.
  queue.clear();
}

}  // namespace ScriptControl
