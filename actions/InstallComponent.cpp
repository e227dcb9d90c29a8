#include "InstallComponent.h"

#include <utility>

#include "Killer.h"
#include "common/DebugLog.h"
#include "common/NlsFile.h"
#include "datamodel/UninstallLog.h"

GenericComponent::GenericComponent(
    const CStdString& name, const CStdString& version, const CStdString& sourceLocation,
    const CStdString& installDirectory, bool oemCommon, std::vector<CStdString> requires,
    std::vector<CStdString> platform, std::vector<CStdString> subComponents,
    std::vector<CStdString> groupComponents, std::vector<CStdString> templates)
    : name_(name),
      version_(version),
      sourceLocation_(sourceLocation),
      installDirectory_(installDirectory),
      oemCommon_(oemCommon),
      requires_(std::move(requires)),
      platform_(std::move(platform)),
      subComponentNames_(std::move(subComponents)),
      groupComponents_(std::move(groupComponents)),
      templates_(std::move(templates)) {}

GenericComponent::~GenericComponent() {
  // The sets' actions go before the subcomponents.
  for (ActionSet* set : {&actions_, &cleanup_, &preInstall_, &postInstall_, &uninstall_})
    set->clear();
  subComponents_.clear();
}

void GenericComponent::setProgress(GuiTransfer* progress) {
  progress_ = progress;
  for (const auto& component : subComponents_) component->setProgress(progress);
}

int GenericComponent::getInstallWeight() {
  int weight = actions_.getTotalWeight() + cleanup_.getTotalWeight() +
               preInstall_.getTotalWeight() + postInstall_.getTotalWeight();
  for (const auto& component : subComponents_) weight += component->getInstallWeight();
  return weight;
}

int GenericComponent::getUninstallWeight() {
  int weight = uninstall_.getTotalWeight() + preInstall_.getTotalWeight() +
               postInstall_.getTotalWeight() +
               Killer(GlobalUninstallLog(), name_, nullptr).countLoggedItems();
  for (const auto& component : subComponents_) weight += component->getUninstallWeight();
  return weight;
}

void GenericComponent::addSubComponent(std::unique_ptr<InstallComponent> component) {
  subComponents_.push_back(std::move(component));
}

InstallComponent* GenericComponent::findComponent(const CStdString& name, bool deeper) {
  for (const auto& component : subComponents_) {
    if (component->getName().CompareNoCase(name.c_str()) == 0) return component.get();
    if (deeper) {
      if (InstallComponent* found = component->findComponent(name, true)) return found;
    }
  }
  return nullptr;
}

void GenericComponent::dump() {
  GetDebugLog() << "\n-Component: " << name_ << std::endl;
}

void GenericComponent::collectRequires(CStdStringList& names) {
  for (const CStdString& name : requires_) names.Add(name);
  for (const auto& component : subComponents_) {
    if (auto* generic = dynamic_cast<GenericComponent*>(component.get()))
      generic->collectRequires(names);
  }
}

void GenericComponent::setFullName(const CStdString& fullName) {
  if (fullName != name_) fullName_ = fullName;
}

CStdString GenericComponent::getDisplayName() const {
  if (!fullName_.IsEmpty()) return name_;
  return ResolveText("%Components." + name_ + "%");
}

bool GenericComponent::runActionSet(ActionSet& set, const CStdString& phase, bool logStart) {
  if (set.getState() == ActionSet::kDone) return true;
  if (set.getState() == ActionSet::kFailed) return false;
  const bool resume = set.getState() == ActionSet::kFrozen;
  if (logStart) {
    GetDebugLog() << (resume ? "\n[--Un-freezing " : "\n[--Installing ") << name_ << " : "
                  << FormatCurrentTime("%X") << " --]" << std::endl;
  }
  if (!phase.IsEmpty() && progress_) {
    CStdString text = GetNlsString(phase);
    text.Replace("%s", getDisplayName().c_str());
    progress_->setText(text, 0);
    progress_->setTotal(phase.CompareNoCase("UNINSTALLING") == 0 ? getUninstallWeight()
                                                                 : getInstallWeight());
  }
  return set.Thaw(name_, resume) != ActionSet::kFailed;
}

bool GenericComponent::Install() {
  if (installAllowed_)
    runActionSet(actions_, "INSTALLING", true);
  else
    GetDebugLog() << name_
                  << "Install: An newer version of the component already exists on the disk."
                  << std::endl;
  for (const auto& component : subComponents_) component->Install();
  if (!log_) {
    GetDebugLog() << "GenericComponent::Install: not logging component " << name_ << std::endl;
    GlobalUninstallLog().RemoveComponent(name_, false);
  }
  if (placeHolder_ && subComponents_.empty()) {
    GetDebugLog() << "GenericComponent::Install: Not logging component " << name_
                  << ". It has no subcomponents." << std::endl;
    std::vector<CStdString> children;
    GlobalUninstallLog().getChildren(name_, children, false);
    if (children.empty()) GlobalUninstallLog().RemoveComponent(name_, false);
  }
  return true;
}

bool GenericComponent::Uninstall() {
  bool result = true;
  for (const auto& component : subComponents_) result = component->Uninstall() && result;
  if (!result) return false;
  GetDebugLog() << "\n[--Uninstalling: " << name_ << "--]" << std::endl;
  UninstallLog& log = GlobalUninstallLog();
  if (log.isShared(name_)) {
    if (log.isInstalledByOthers(name_)) {
      GetDebugLog() << "GenericComponent::Uninstall: Not removing shared component " << name_
                    << std::endl;
      log.RemoveComponent(name_, true);
      return true;
    }
    GetDebugLog() << "GenericComponent::Uninstall: Removing shared component " << name_
                  << std::endl;
  }
  if (!runActionSet(uninstall_, "UNINSTALLING", false)) {
    GetDebugLog() << name_ << ": Failed to uninstall component!" << std::endl;
    return false;
  }
  // What a step could not remove is removed by the next run only while the component is in
  // the log: it leaves only once everything went.
  if (uninstall_.hadFailures()) {
    GetDebugLog() << "GenericComponent::Uninstall: " << name_
                  << ": a step of its uninstall failed; it stays in the log for the next run"
                  << std::endl;
    return false;
  }
  Killer killer(log, name_, progress_);
  killer.removeLoggedItems();
  if (!killer.removedAll()) {
    GetDebugLog() << "GenericComponent::Uninstall: " << name_
                  << ": some of its logged items are still there; it stays in the log for the "
                     "next run"
                  << std::endl;
    return false;
  }
  log.RemoveComponent(name_, false);
  return true;
}
