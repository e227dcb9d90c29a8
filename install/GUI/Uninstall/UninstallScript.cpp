/*
 * Gives the window scripts the uninstaller's own commands and references. RunCommand finds a
 * command by name in kCommands, and the commands turn their arguments into text through
 * ResolveString, which reads controls, script data and variables. Nearly all of them work on two
 * things owned by the host: its variables and its script data, which start-up has already filled.
 * In a GUI run PopulateUninstallTree shows that data as a tree, WriteTreeToScript puts the user's
 * choice back into it, and StartUninstall hands it to the engine. Commands with unusable arguments
 * mostly do nothing and still count as handled, so the script goes on.
 */
#include "UninstallScript.h"

#include <cstdlib>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/window.h>

#include "EngineRunner.h"
#include "actions/CustomFactory.h"
#include "actions/ScanAction.h"
#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/IniFile.h"
#include "common/NlsFile.h"
#include "common/SortedList.h"
#include "common/SystemVariables.h"
#include "common/system/PrinterComponent.h"
#include "datamodel/UninstallLog.h"
#include "gui/MessageDialog.h"
#include "gui/Tree.h"
#include "gui/WindowRegistry.h"
#include "gui/script/ScriptBlock.h"
#include "gui/script/ScriptTree.h"

namespace {

using Item = TreeModel::Item;

// wxWidgets 2.x style bits: a stop icon and an OK button.
constexpr long kStyleStopOk = 0x204;
// A wider width or precision counts as this: the script asks for a text, not for memory.
constexpr long kMaxFieldWidth = 1 << 16;

// Every piece between the separators, blanks kept.
std::vector<CStdString> SplitAt(const CStdString& text, char separator) {
  // The result holds at least one piece: "a.b" gives "a" and "b", "a." gives "a" and an empty
  // piece, and an empty text gives one empty piece. Callers rely on this when they take the last
  // piece.
  std::vector<CStdString> pieces;
  int start = 0;
  for (int at; (at = text.Find(separator, start)) >= 0; start = at + 1)
    pieces.push_back(text.Mid(start, at - start));
  pieces.push_back(text.Mid(start));
  return pieces;
}

CStdString Join(const std::vector<CStdString>& pieces, const char* separator) {
  CStdString joined;
  for (size_t i = 0; i < pieces.size(); ++i) joined += (i ? separator : "") + pieces[i];
  return joined;
}

Tree* NamedTree(const CStdString& name) {
  // Null both when no window has the name and when the window is not a tree.
  return dynamic_cast<Tree*>(WindowRegistry::GetWindowByName(name));
}

// Reads all the digits but stops adding once the limit is reached, so a long number cannot
// overflow: "1234567" grows to 123456, skips the 7 and returns 65536. Without digits the result is
// 0.
long ReadField(const CStdString& part, size_t& at) {
  long value = 0;
  for (; at < part.size() && part[at] >= '0' && part[at] <= '9'; ++at)
    if (value < kMaxFieldWidth) value = value * 10 + (part[at] - '0');
  return value < kMaxFieldWidth ? value : kMaxFieldWidth;
}

// One part of the format, holding at most one "%": its conversion shows the value as text with
// the conversion's justification, width and precision. The value is never read as anything but
// text, whatever letter the conversion ends in.
CStdString FormatPart(const CStdString& part, const CStdString& value) {
  // With the value "abc", "[%-5s]" gives "[abc  ]", "[%5s]" gives "[  abc]" and "[%.2s]" gives
  // "[ab]". A value longer than the width is shown whole.
  const int percent = part.Find('%');
  if (percent < 0) return part;
  size_t at = static_cast<size_t>(percent) + 1;
  bool left = false;
  // A "0" here is taken as a flag and has no further effect: "%05s" is padded with blanks to five
  // characters.
  for (; at < part.size() && CStdString("-+ #0").Find(part[at]) >= 0; ++at)
    if (part[at] == '-') left = true;
  if (at < part.size() && part[at] == '*') ++at;
  const long width = ReadField(part, at);
  long precision = -1;
  if (at < part.size() && part[at] == '.') {
    ++at;
    if (at < part.size() && part[at] == '*') ++at;
    precision = ReadField(part, at);
  }
  while (at < part.size() && CStdString("hlLqjzt").Find(part[at]) >= 0) ++at;
  // A "%" that ends the part converts nothing.
  if (at >= part.size()) return part;
  // The precision cuts the value first; the width then pads what is left.
  CStdString text = precision >= 0 && static_cast<size_t>(precision) < value.size()
                        ? value.Left(precision)
                        : value;
  if (static_cast<size_t>(width) > text.size()) {
    const CStdString padding(static_cast<size_t>(width) - text.size(), ' ');
    text = left ? text + padding : padding + text;
  }
  return part.Left(percent) + text + part.Mid(static_cast<int>(at) + 1);
}

// Every entry of the script at "0" but the script's version.
void KeepEverything(IniFile& script) {
  for (const std::unique_ptr<IniSection>& section : script.GetSections()) {
    if (section->GetName().CompareNoCase("Version") == 0) continue;
    // The keys are collected before any is written, so that the section does not change while
    // ForEachPair walks through it.
    std::vector<CStdString> keys;
    section->ForEachPair(
        [&keys](std::string_view key, std::string_view) { keys.emplace_back(std::string(key)); });
    for (const CStdString& key : keys) section->SetValue(key, "0");
  }
}

}  // namespace

// Cuts the format before each "%" after the first and gives each piece one value. "%s of %s" with
// "3" and "7" is cut into "%s of " and "%s" and gives "3 of 7". The text goes only as far as the
// values reach; values left over add nothing.
CStdString FormatWithValues(const CStdString& format, const std::vector<CStdString>& values) {
  CStdString result;
  CStdString rest = format;
  const int first = rest.Find('%');
  // The search starts behind the first "%", so the text before it stays in the first piece.
  int search = first < 0 ? 0 : first + 1;
  for (const CStdString& value : values) {
    int next = rest.Find('%', search);
    if (next < 0) next = static_cast<int>(rest.size());
    result += FormatPart(rest.Left(next), value);
    rest = rest.Mid(next);
    // The rest now starts with the "%" of the next piece, which must not be found again.
    search = 1;
  }
  return result;
}

// The names are compared without case. A new command needs a row here, as RunCommand looks nowhere
// else.
const UninstallScript::CommandRow UninstallScript::kCommands[] = {
    {"StartUninstall", &UninstallScript::StartUninstall},
    {"ClearScript", &UninstallScript::ClearScript},
    {"WriteToScript", &UninstallScript::WriteToScript},
    {"WriteTreeToScript", &UninstallScript::WriteTreeToScript},
    {"SetVariable", &UninstallScript::SetVariable},
    {"FormatString", &UninstallScript::FormatString},
    {"FormatStringEx", &UninstallScript::FormatStringEx},
    {"ChangeLanguage", &UninstallScript::ChangeLanguage},
    {"TreeNodeCount", &UninstallScript::TreeNodeCount},
    {"PrinterBusy", &UninstallScript::PrinterBusy},
    {"RunUnInstallAction", &UninstallScript::RunUnInstallAction},
    {"PopulateUninstallTree", &UninstallScript::PopulateUninstallTree},
};

UninstallScript::UninstallScript(Host& host) : host_(host) {}

int UninstallScript::RunCommand(const CStdString& name, std::vector<CStdString>& arguments) {
  // A name that is not in the table gives kNotMine, which tells the caller that the command is not
  // one of these.
  for (const CommandRow& row : kCommands)
    if (name.CompareNoCase(row.name) == 0) return (this->*row.run)(arguments);
  return kNotMine;
}

std::unique_ptr<ScriptBlock> UninstallScript::CreateBlock(ScriptSection* section) {
  // The alert is read afresh for each block. The block gets the address of the member, because a
  // local variable would be gone once the block is returned.
  rebootAlert_ = host_.GetRebootAlert();
  return std::make_unique<ScriptBlock>(section, -1, &rebootAlert_, &host_.GetVariables(), nullptr);
}

CStdString UninstallScript::resolved(const CStdString& text) {
  // Drops the success flag: a reference that cannot be resolved comes back as its own text, with
  // system variables and text references expanded.
  CStdString value;
  ResolveString(text, value);
  return value;
}

bool UninstallScript::ResolveString(const CStdString& text, CStdString& out) {
  // Starting from the text itself means that a plain text, or a reference that fails, still goes
  // through the expansion below. Only the first character chooses the kind of reference, which is
  // why lists are split before their parts are resolved.
  out = text;
  bool result = true;
  if (!text.empty() && text[0] == '#')
    result = resolveControlValue(text, out);
  else if (!text.empty() && text[0] == '@')
    result = resolveScriptValue(text, out);
  else if (!text.empty() && text[0] == '!')
    out = resolveVariables(text);
  // This also applies to what a control, the script data or a variable returned, so such a value
  // may itself hold references to texts.
  out = ResolveText(ExpandSystemVariables(out));
  return result;
}

// "#name[:count][.suffix]": the control's value less count trailing dotted parts, and the suffix.
bool UninstallScript::resolveControlValue(const CStdString& text, CStdString& out) {
  // With the value "a.b.c" in the control "list", "#list:1.log" is read as the name "list", the
  // count 1 and the suffix ".log", and gives "a.b.log".
  const CStdString rest = text.Mid(1);
  CStdString name = rest;
  CStdString suffix;
  long count = 0;
  const int colon = rest.ReverseFind(':');
  if (colon >= 0) {
    name = rest.Left(colon);
    CStdString number = rest.Mid(colon + 1);
    const int dot = number.Find('.');
    if (dot >= 0) {
      suffix = number.Mid(dot);
      number = number.Left(dot);
    }
    // Text that is not a number counts as 0 and leaves the value whole.
    count = atol(number.c_str());
  }
  const int id = WindowRegistry::GetId(name);
  // The caller's text stays as it was when there is no such control.
  if (id < 0) return false;
  CStdString value = WindowRegistry::GetValue(id);
  // Ends as soon as the value is empty, however large the count is; a value without a dot loses
  // everything in one step.
  for (long i = 0; i < count && !value.empty(); ++i) {
    const int dot = value.ReverseFind('.');
    value = dot < 0 ? CStdString() : value.Left(dot);
  }
  out = value + suffix;
  return true;
}

// "@section.key": that value of the script data.
bool UninstallScript::resolveScriptValue(const CStdString& text, CStdString& out) {
  // The pieces are resolved singly, joined and cut again, because a piece may itself turn into a
  // dotted text. If the control "list" holds "Scan.Fax", "@#list.Name" becomes "Scan.Fax.Name" and
  // reads the key "Name" of the section "Fax".
  std::vector<CStdString> pieces = SplitAt(text.Mid(1), '.');
  for (CStdString& piece : pieces) piece = resolved(piece);
  const CStdString joined = Join(pieces, ".");
  const int dot = joined.ReverseFind('.');
  if (dot < 0) return false;
  CStdString sectionText = joined.Left(dot);
  // Only the last part of a dotted section text names the section.
  const int inner = sectionText.ReverseFind('.');
  if (inner >= 0) sectionText = sectionText.Mid(inner + 1);
  CStdString section;
  CStdString key;
  if (ResolveString(sectionText, section) && ResolveString(joined.Mid(dot + 1), key))
    out = host_.GetScriptData().GetValue(section, key);
  return true;
}

// "!name", or "!name.more...": the variable (made empty when missing), the rest resolved alike.
CStdString UninstallScript::resolveVariables(const CStdString& text) {
  std::vector<CStdString> pieces = SplitAt(text, '.');
  if (pieces.size() == 1) return host_.GetVariables()[text.Mid(1)];
  // Only the first piece carries the "!" and reaches the line above in its own call; as no piece
  // holds a dot, the recursion ends there.
  for (CStdString& piece : pieces) piece = resolved(piece);
  return Join(pieces, ".");
}

// The arguments are the progress window, the gauge, the status control, the control that holds a
// script path, and then either "wait" as the fifth of five or the second gauge as the sixth. With
// six arguments the run does not wait.
int UninstallScript::StartUninstall(const Arguments& arguments) {
  const size_t count = arguments.size();
  if (count < 2 || count > 6) {
    GetDebugLog() << "ScriptControl::RunScript:StartUninstall: Invalid parameters." << std::endl;
    return kHandled;
  }
  const CStdString scriptControl = count > 3 ? arguments[3] : CStdString();
  const bool wait = count == 5 && arguments[4].CompareNoCase("wait") == 0;
  const CStdString secondGauge = count == 6 ? arguments[5] : CStdString();
  // A script chosen by the user must be accepted before the engine starts; otherwise the script
  // data stays unchanged and the run of the window script stops here.
  if (!scriptControl.empty()) {
    const int id = WindowRegistry::GetId(scriptControl);
    if (!takeChosenScript(id < 0 ? CStdString() : WindowRegistry::GetValue(id))) {
      // The user chooses again: the rest of the run is dropped.
      if (wxWindow* control = WindowRegistry::GetWindowByName(scriptControl))
        control->SetFocus();
      else
        GetDebugLog() << "UninstallScript::StartUninstall: no control " << scriptControl
                      << " to take the focus." << std::endl;
      return kStop;
    }
  }
  host_.runEngine(arguments[0], arguments[1], count > 2 ? arguments[2] : CStdString(), secondGauge,
                  wait, true);
  return kHandled;
}

bool UninstallScript::takeChosenScript(const CStdString& path) {
  // Loaded for the check only.
  InstallEngine engine(host_.GetEnginePath().GetFullPath());
  // The file must exist before the engine is asked to validate it, and each failure has its own
  // message.
  if (!FileOp::Exists(PathObject(path))) {
    MessageDialog box(nullptr, ResolveText("%Script.ScriptInvalid%"),
                      ResolveText("%Script.ScriptInvalidTitle%"), kStyleStopOk);
    box.ShowModal();
    return false;
  }
  if (!engine.ValidateScriptA(path)) {
    MessageDialog box(nullptr, GetNlsString("ScriptNoinstalloptions"),
                      GetNlsString("SelectExistingScript"), kStyleStopOk);
    box.ShowModal();
    return false;
  }
  IniFile& data = host_.GetScriptData();
  // With a file name set, runEngine gives the engine this very file instead of writing the script
  // data to a new one.
  data.SetFileName(path);
  data.Read(path);
  return true;
}

int UninstallScript::ClearScript(const Arguments&) {
  host_.GetScriptData().Clear();
  return kHandled;
}

// Writes one value and marks the way to it. "A.B.Key" with the value "true" sets B=1 in [A] and
// Key=1 in [B], creating either section if it is missing.
int UninstallScript::WriteToScript(const Arguments& arguments) {
  if (arguments.empty()) {
    GetDebugLog() << "ScriptControl::RunScript:WriteToScript: Invalid parameters." << std::endl;
    return kHandled;
  }
  IniFile& data = host_.GetScriptData();
  // The whole argument is resolved before it is split, so a reference that gives a dotted path
  // adds its own levels.
  const std::vector<CStdString> pieces = SplitAt(resolved(arguments[0]), '.');
  // A single piece names no section to write to.
  if (pieces.size() < 2) return kHandled;
  // Each piece but the last names a section; the one before it gets it as a key of "1".
  IniSection* section = nullptr;
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    CStdString name;
    if (!ResolveString(pieces[i], name)) return kHandled;
    // A piece that resolves to a dotted path counts as its last part.
    const int dot = name.ReverseFind('.');
    if (dot >= 0) name = name.Mid(dot + 1);
    if (section) section->SetValue(name, "1");
    // From here on the section is set or the command has returned, so after the loop, which runs
    // at least once, it is not null.
    section = data.FindSection(name);
    if (!section) {
      if (name.empty()) return kHandled;
      section = data.GetOrCreateSection(name);
    }
  }
  const CStdString valueArgument = arguments.size() > 1 ? arguments[1] : CStdString();
  CStdString value;
  if (!ResolveString(valueArgument, value)) {
    GetDebugLog() << "ScriptControl::RunScript:WriteToScript: Unable to resolve script string : "
                  << valueArgument << std::endl;
    return kHandled;
  }
  // Script variables hold "true" and "false", as PrinterBusy sets them, whereas the script's
  // entries use digits.
  if (value.CompareNoCase("true") == 0)
    value = "1";
  else if (value.CompareNoCase("false") == 0)
    value = "0";
  CStdString key;
  if (ResolveString(pieces.back(), key)) section->SetValue(key, ResolveText(value));
  return kHandled;
}

int UninstallScript::WriteTreeToScript(const Arguments& arguments) {
  if (arguments.empty() || arguments.size() > 2) return kHandled;
  Tree* tree = NamedTree(arguments[0]);
  if (!tree) {
    // The preparation marked everything installed for removal; those marks are no one's choice.
    // Without the tree the script keeps every entry, each at "0": nothing is removed.
    GetDebugLog() << "UninstallScript::WriteTreeToScript: no tree " << arguments[0]
                  << ", nothing is removed." << std::endl;
    KeepEverything(host_.GetScriptData());
    return kHandled;
  }
  std::vector<CStdString> filter;
  // Without a second argument the filter stays an empty list.
  if (arguments.size() == 2) filter = SplitAt(arguments[1], '|');
  const TreeModel& model = tree->Model();
  ScriptControl::WriteTree(host_.GetScriptData(), model, TreeModel::kRoot, model.GetRootName(),
                           filter, true);
  return kHandled;
}

int UninstallScript::SetVariable(const Arguments& arguments) {
  // The variable's name is taken as written; only the value is resolved.
  if (arguments.size() == 2) host_.GetVariables()[arguments[0]] = resolved(arguments[1]);
  return kHandled;
}

// Takes the text, the part to replace, its replacement and the target variable. The part to
// replace is used literally, while the text and the replacement are resolved.
int UninstallScript::FormatString(const Arguments& arguments) {
  if (arguments.size() != 4) return kHandled;
  CStdString text = resolved(arguments[0]);
  // An empty text leaves the target variable as it was.
  if (text.empty()) return kHandled;
  text.Replace(arguments[1].c_str(), resolved(arguments[2]).c_str());
  host_.GetVariables()[arguments[3]] = text;
  return kHandled;
}

int UninstallScript::FormatStringEx(const Arguments& arguments) {
  if (arguments.size() < 2) return kHandled;
  std::vector<CStdString> values;
  // Only the arguments between the format and the target variable are values. The format is passed
  // on unresolved, because its "%" signs belong to the conversions. Without any value the target
  // becomes empty.
  for (size_t i = 1; i + 1 < arguments.size(); ++i) values.push_back(resolved(arguments[i]));
  host_.GetVariables()[arguments.back()] = FormatWithValues(arguments[0], values);
  return kHandled;
}

int UninstallScript::ChangeLanguage(const Arguments& arguments) {
  if (arguments.size() != 1) return kHandled;
  wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  if (!top) return kHandled;
  // The change destroys the frame whose script is running, so it is only asked for here, by an
  // event that the main frame handles later.
  wxCommandEvent event(static_cast<wxEventType>(kChangeLanguageEvent));
  event.SetString(resolved(arguments[0]).ToWxString());
  // The queue takes ownership of the event and deletes it, so it gets a copy from the heap and not
  // the local one.
  wxQueueEvent(top, event.Clone());
  return kHandled;
}

int UninstallScript::TreeNodeCount(const Arguments& arguments) {
  if (arguments.size() != 3) return kHandled;
  Tree* tree = NamedTree(arguments[0]);
  // Without the tree the variable keeps its value, whereas an item that is not found sets it to 0.
  if (!tree) return kHandled;
  const TreeModel& model = tree->Model();
  const Item item = model.FindItem(arguments[1], false);
  CStdString count;
  // The cast matches the "%u"; size_t may be wider than unsigned.
  count.Format("%u", item == TreeModel::kInvalid
                         ? 0u
                         : static_cast<unsigned>(model.GetChildren(item).size()));
  host_.GetVariables()[arguments[2]] = count;
  return kHandled;
}

int UninstallScript::PrinterBusy(const Arguments& arguments) {
  if (arguments.size() != 2) {
    GetDebugLog() << "ScriptControl::RunScript:PrinterBusy: Invalid parameters." << std::endl;
    return kHandled;
  }
  // A printer that cannot be opened counts as not busy, as its queue is reported empty.
  const bool busy = !PrinterComponent::IsQueueEmpty(resolved(arguments[0]));
  host_.GetVariables()[arguments[1]] = busy ? "true" : "false";
  return kHandled;
}

// Takes the result variable, the action's keyword and the action's parameters, which are copied
// because they are resolved in place.
int UninstallScript::RunUnInstallAction(const Arguments& arguments) {
  if (arguments.size() < 3) return kHandled;
  const CStdString& keyword = arguments[1];
  std::vector<CStdString> parameters(arguments.begin() + 2, arguments.end());
  const bool library = keyword.CompareNoCase("RunLibFunction") == 0;
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (library && i + 1 == parameters.size()) {
      // The library function's own arguments, each resolved on its own.
      std::vector<CStdString> pieces = SplitAt(parameters[i], '|');
      // Resolved as a whole, "!a|!b" would be the one variable named "a|!b"; split first, it gives
      // the values of both.
      for (CStdString& piece : pieces) piece = resolved(piece);
      parameters[i] = Join(pieces, "|");
    } else {
      parameters[i] = resolved(parameters[i]);
    }
  }
  std::unique_ptr<Action> action = CustomFactory().makeAction(keyword, parameters);
  // A keyword for which no action is made gives "false", just like an action that fails.
  const bool succeeded = action && action->Perform();
  host_.GetVariables()[arguments[0]] = succeeded ? "true" : "false";
  return kHandled;
}

int UninstallScript::PopulateUninstallTree(const Arguments& arguments) {
  if (arguments.size() > 2) return kHandled;
  const CStdString treeName = arguments.empty() ? CStdString() : arguments[0];
  const CStdString extra = arguments.size() > 1 ? arguments[1] : CStdString();
  // Must come before PopulateTree, which takes the top-level entries from keys_.
  ReadSectionKeys("Uninstall");
  if (keys_.empty()) {
    // Nothing of the suite is left but the uninstaller itself.
    host_.GetScriptData().SetValue("Uninstall", "Uninstaller", "1");
    return kHandled;
  }
  if (Tree* tree = NamedTree(treeName)) {
    PopulateTree(tree->Model(), extra, [tree](Item last) {
      // Expands the parent of the last item added. If "A.B" got the child "A.B.C", that is "A.B";
      // if it got none, it is "A". The root itself is left alone.
      const Item parent = tree->Model().GetParent(last);
      if (parent != TreeModel::kRoot && parent != TreeModel::kInvalid)
        tree->Expand(tree->ToId(parent));
    });
  }
  return kHandled;
}

void UninstallScript::ReadSectionKeys(const CStdString& sectionName) {
  // Cleared first, so that a missing section leaves no keys of an earlier call behind.
  keys_.clear();
  IniSection* section = host_.GetScriptData().FindSection(sectionName);
  if (!section) return;
  for (const CStdString& key : SectionKeys(*section))
    if (!key.empty()) keys_.push_back(key);
}

void UninstallScript::PopulateTree(TreeModel& tree, const CStdString& extra,
                                   const Expander& expand) {
  IniFile& data = host_.GetScriptData();
  for (const CStdString& key : keys_) {
    const Item item =
        tree.AddItem(key, GetNlsString("Components." + key), extra, true, false, false);
    if (item != TreeModel::kInvalid) {
      std::vector<CStdString> names;
      // The names come from the uninstall log, which the preparation must have loaded by now.
      host_.GetUninstallLog().getRequiredBy(key, names);
      // The list drops repeated names, so each dependency is added once.
      CStdStringList sorted(CStdStringList::kRefuseEquals);
      for (const CStdString& name : names) sorted.Add(name);
      for (const CStdString& name : sorted) tree.AddItemDependency(item, name);
    }
    if (IniSection* section = data.FindSection(key))
      AddSectionToTree(tree, *section, key, extra, expand);
  }
  // The scanner is looked for on the computer itself and gets its item whatever the script lists.
  ScanAction scan;
  if (scan.isDevicePresent()) {
    tree.AddItem("scanner", GetNlsString("Components.scanner"), extra, true, false, false);
    GetDebugLog() << "UninstallScript::PopulateTree: scanner found." << std::endl;
  } else {
    GetDebugLog() << "UninstallScript::PopulateTree: scanner NOT found." << std::endl;
  }
}

// Adds the entries of one section and, for each, the entries of the section named by its path: [A]
// gives "A.B", and [A.B] gives "A.B.C". It looks no deeper than that.
void UninstallScript::AddSectionToTree(TreeModel& tree, IniSection& section,
                                       const CStdString& sectionName, const CStdString& extra,
                                       const Expander& expand) {
  IniFile& data = host_.GetScriptData();
  const bool printers = sectionName.CompareNoCase("Printers") == 0;
  const bool drivers = sectionName.CompareNoCase("Drivers") == 0;
  for (const CStdString& key : SectionKeys(section)) {
    if (key.empty()) continue;
    CStdString path;
    Item item = TreeModel::kInvalid;
    if (printers || drivers) {
      // The tree numbers the "#" in its own copy of the path; the section looked up below keeps
      // it.
      path = sectionName + (printers ? ".Printer#" : ".Driver#");
      item = tree.AddItem(path, key, extra, true, false, false);
      if (item != TreeModel::kInvalid) {
        // The numbered path does not carry the printer's or driver's name, so the item keeps it
        // here as its key.
        tree.GetTreeData(item)->writeKey = key;
        // The queue is asked again here and the value in the script is not used, so the item shows
        // the state at the time the tree is filled.
        if (!PrinterComponent::IsQueueEmpty(key)) {
          tree.SetItemState(item, TreeModel::kUnavailable);
          tree.EnableItem(item, false);
        }
      }
    } else {
      path = sectionName + "." + key;
      item = tree.AddItem(path, GetNlsString("Components." + key), extra, true, false, false);
    }
    // Stays at the entry itself when nothing is added below it, which decides the level that gets
    // expanded.
    Item last = item;
    if (IniSection* below = data.FindSection(path)) {
      for (const CStdString& child : SectionKeys(*below)) {
        if (child.empty()) continue;
        const Item added = tree.AddItem(path + "." + child, GetNlsString("Components." + child),
                                        extra, true, false, false);
        if (added != TreeModel::kInvalid) last = added;
      }
    }
    if (item != TreeModel::kInvalid && expand) expand(last);
  }
}
