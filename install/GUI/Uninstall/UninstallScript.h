// The uninstaller's own script commands and string references: through them the GUI script
// fills the uninstall tree, writes the user's choices into the uninstall script, runs the engine,
// sets and formats variables and runs single uninstall actions.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "common/PathObject.h"
#include "common/StdString.h"
#include "common/VariableMap.h"
#include "gui/TreeModel.h"
#include "gui/script/ScriptExtension.h"

class IniFile;
class IniSection;
class UninstallLog;

class UninstallScript : public ScriptExtension {
 public:
  // The command event that "ChangeLanguage" queues to the top window, with the language.
  static constexpr int kChangeLanguageEvent = 8010;

  // What the commands use of the application.
  class Host {
   public:
    virtual ~Host() = default;
    virtual IniFile& GetScriptData() = 0;
    virtual VariableMap& GetVariables() = 0;
    virtual UninstallLog& GetUninstallLog() = 0;
    virtual bool GetRebootAlert() const = 0;
    // The engine library the chosen script is checked with.
    virtual PathObject GetEnginePath() const = 0;
    virtual void runEngine(const CStdString& progressWindow, const CStdString& gauge,
                           const CStdString& statusControl, const CStdString& secondGauge,
                           bool wait, bool useGui) = 0;
  };

  // Given the item added last; expands its parent where the tree is shown.
  using Expander = std::function<void(TreeModel::Item)>;

  explicit UninstallScript(Host& host);

  int RunCommand(const CStdString& name, std::vector<CStdString>& arguments) override;
  bool ResolveString(const CStdString& text, CStdString& resolved) override;
  std::unique_ptr<ScriptBlock> CreateBlock(ScriptSection* section) override;

  // The key list becomes the keys of that section of the script data, in order.
  void ReadSectionKeys(const CStdString& section);
  const std::vector<CStdString>& GetKeys() const { return keys_; }
  // Adds an item per key of the key list with what lies below it, and the suite's scanner.
  void PopulateTree(TreeModel& tree, const CStdString& extra, const Expander& expand = {});
  // Adds the items of the [Uninstall] entry's section.
  void AddSectionToTree(TreeModel& tree, IniSection& section, const CStdString& sectionName,
                        const CStdString& extra, const Expander& expand = {});

 private:
  using Arguments = std::vector<CStdString>;
  using Command = int (UninstallScript::*)(const Arguments& arguments);
  struct CommandRow {
    const char* name;
    Command run;
  };
  static const CommandRow kCommands[];

  int StartUninstall(const Arguments& arguments);
  int ClearScript(const Arguments& arguments);
  int WriteToScript(const Arguments& arguments);
  int WriteTreeToScript(const Arguments& arguments);
  int SetVariable(const Arguments& arguments);
  int FormatString(const Arguments& arguments);
  int FormatStringEx(const Arguments& arguments);
  int ChangeLanguage(const Arguments& arguments);
  int TreeNodeCount(const Arguments& arguments);
  int PrinterBusy(const Arguments& arguments);
  int RunUnInstallAction(const Arguments& arguments);
  int PopulateUninstallTree(const Arguments& arguments);

  // Whether the chosen script may go to the engine; otherwise the user has been told why.
  bool takeChosenScript(const CStdString& path);
  // The text resolved; empty when it does not resolve.
  CStdString resolved(const CStdString& text);
  bool resolveControlValue(const CStdString& text, CStdString& out);
  bool resolveScriptValue(const CStdString& text, CStdString& out);
  CStdString resolveVariables(const CStdString& text);

  Host& host_;
  std::vector<CStdString> keys_;
  // The reboot alert as the blocks of the section being parsed read it.
  bool rebootAlert_ = false;
};

// "FormatStringEx": each value takes the place of the next conversion of the format, as text.
// Text after the last conversion that got a value is dropped.
CStdString FormatWithValues(const CStdString& format, const std::vector<CStdString>& values);
