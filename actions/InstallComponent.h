// Components: one installable piece of the suite, built by the factory from the main section of
// its component description file with five action sets. A component installs by running its
// "_Actions" set, and uninstalls by running its "_Uninstall" set and then removing everything the
// uninstall log records for it.
#pragma once

#include <memory>
#include <vector>

#include "Action.h"
#include "ActionSet.h"
#include "common/SortedList.h"
#include "common/StdString.h"

class InstallComponent {
 public:
  InstallComponent() = default;
  virtual ~InstallComponent() = default;
  InstallComponent(const InstallComponent&) = delete;
  InstallComponent& operator=(const InstallComponent&) = delete;

  virtual void setProgress(GuiTransfer* progress) { progress_ = progress; }
  virtual int getInstallWeight() = 0;
  virtual int getUninstallWeight() = 0;
  virtual bool Install() = 0;
  virtual bool Uninstall() = 0;
  virtual bool isUsable() = 0;
  virtual void addSubComponent(std::unique_ptr<InstallComponent> component) = 0;
  // The first subcomponent of the name (without regard to case); with deeper, each one that
  // does not match is searched before the next is compared. Null when none.
  virtual InstallComponent* findComponent(const CStdString& name, bool deeper) = 0;
  virtual CStdString getName() = 0;
  virtual CStdString getSourceLocation() { return CStdString(); }
  virtual void dump() = 0;

  ActionSet& getActions() { return actions_; }
  ActionSet& getUninstallActions() { return uninstall_; }

 protected:
  ActionSet actions_;
  ActionSet uninstall_;
  GuiTransfer* progress_ = nullptr;
};

class GenericComponent : public InstallComponent {
 public:
  GenericComponent(const CStdString& name, const CStdString& version,
                   const CStdString& sourceLocation, const CStdString& installDirectory,
                   bool oemCommon, std::vector<CStdString> requires,
                   std::vector<CStdString> platform, std::vector<CStdString> subComponents,
                   std::vector<CStdString> groupComponents, std::vector<CStdString> templates);
  ~GenericComponent() override;

  void setProgress(GuiTransfer* progress) override;
  int getInstallWeight() override;
  int getUninstallWeight() override;
  bool Install() override;
  bool Uninstall() override;
  bool isUsable() override { return true; }
  void addSubComponent(std::unique_ptr<InstallComponent> component) override;
  InstallComponent* findComponent(const CStdString& name, bool deeper) override;
  CStdString getName() override { return name_; }
  CStdString getSourceLocation() override { return sourceLocation_; }
  void dump() override;
  // Adds the Requires names of this component and of every subcomponent below it.
  virtual void collectRequires(CStdStringList& names);

  // Kept only when it differs from the name.
  void setFullName(const CStdString& fullName);
  const CStdString& getFullName() const { return fullName_; }
  CStdString getDisplayName() const;
  // Runs or resumes the set; false when it ends failed.
  bool runActionSet(ActionSet& set, const CStdString& phase, bool logStart);

  void setInstallAllowed(bool allowed) { installAllowed_ = allowed; }
  bool getInstallAllowed() const { return installAllowed_; }
  void setLog(bool log) { log_ = log; }
  bool getLog() const { return log_; }
  void setPlaceHolder(bool placeHolder) { placeHolder_ = placeHolder; }
  bool getPlaceHolder() const { return placeHolder_; }
  const CStdString& getVersion() const { return version_; }
  const CStdString& getInstallDirectory() const { return installDirectory_; }
  bool getOemCommon() const { return oemCommon_; }
  const std::vector<CStdString>& getRequires() const { return requires_; }
  const std::vector<CStdString>& getPlatform() const { return platform_; }
  const std::vector<CStdString>& getSubComponentNames() const { return subComponentNames_; }
  const std::vector<CStdString>& getGroupComponents() const { return groupComponents_; }
  const std::vector<CStdString>& getTemplates() const { return templates_; }
  ActionSet& getCleanupActions() { return cleanup_; }
  ActionSet& getPreInstallActions() { return preInstall_; }
  ActionSet& getPostInstallActions() { return postInstall_; }

 protected:
  ActionSet cleanup_;
  ActionSet preInstall_;
  ActionSet postInstall_;
  CStdString name_;
  CStdString version_;
  CStdString sourceLocation_;
  CStdString installDirectory_;
  bool oemCommon_ = false;
  CStdString fullName_;
  bool installAllowed_ = true;
  bool log_ = true;
  bool placeHolder_ = false;
  std::vector<CStdString> requires_;
  std::vector<CStdString> platform_;
  std::vector<CStdString> subComponentNames_;
  std::vector<CStdString> groupComponents_;
  std::vector<CStdString> templates_;
  std::vector<std::unique_ptr<InstallComponent>> subComponents_;
};
