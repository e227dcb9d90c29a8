// What an installation needs to know before it offers the product's components: for each
// component of the component list "install.map" (configuration folder) whether it can be
// installed on this computer, in which languages ("install.clm") and where an installed one
// lives; and the product's own entry "PRODUCT", which checks the system requirements of
// product.ini, and "DRIVERS", whether this Windows has a driver directory in the install source.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "ProductIni.h"
#include "common/PathObject.h"
#include "common/StdString.h"

class CifSection;

// The value of a component description's key, defines resolved; empty when missing.
CStdString ComponentValue(const CifSection& section, const char* key);
// A component's "SourceLocation" is empty or names an existing directory.
bool SourceLocationExists(const CStdString& sourceLocation);

class ComponentInfo {
 public:
  explicit ComponentInfo(const CStdString& name) : name_(name) {}
  virtual ~ComponentInfo() = default;
  ComponentInfo(const ComponentInfo&) = delete;
  ComponentInfo& operator=(const ComponentInfo&) = delete;

  // Fills the entry from its component description file, the language list and the log.
  virtual void SetComponentInfo();

  // False (with the reason logged or in the message) when the component cannot be installed.
  bool readCompStatus(const PathObject& cifPath);
  void readLangSupported();
  void readBaseDir();

  void getSubComponents(std::vector<CStdString>& names) const;
  // Appends unless present (without regard to case).
  void addSubComponent(const CStdString& name);
  void setName(const CStdString& name) { name_ = name; }
  void setCifFile(const CStdString& fileName) { cifFile_ = fileName; }

  const CStdString& getName() const { return name_; }
  // The last dotted part of the name: the component's main section and its key in the map.
  CStdString getShortName() const;
  const CStdString& getCifFile() const { return cifFile_; }
  const CStdString& getBaseDir() const { return baseDir_; }
  bool isAvailable() const { return available_; }
  const CStdString& getMessage() const { return message_; }
  // Cleared when the component says it needs no administrator ("AdminRights" is "true").
  bool getAdminRights() const { return adminRights_; }
  void setAdminRights(bool needed) { adminRights_ = needed; }
  const std::vector<CStdString>& getLanguages() const { return languages_; }
  unsigned getDiskSpace() const { return diskSpace_; }
  unsigned getDiskSpace2() const { return diskSpace2_; }

 protected:
  CStdString name_;
  CStdString baseDir_;
  bool available_ = false;
  CStdString message_;
  bool adminRights_ = true;
  std::vector<CStdString> languages_;
  unsigned diskSpace_ = 0;
  unsigned diskSpace2_ = 0;
  std::vector<CStdString> subComponents_;
  CStdString cifFile_;
};

// The computer's side of the requirements; measured once per check.
struct SystemMeasures {
  int memoryMB = 0;
  int processorMHz = 0;
  int diskFreeMB = 0;  // on the drive of the Windows directory

  static SystemMeasures OfThisComputer();
};

class ProductStatus : public ComponentInfo {
 public:
  static constexpr int kFailed = -1;
  static constexpr int kPassed = 0;
  static constexpr int kWarning = 1;
  static constexpr int kAccepted = 2;

  // Reads the requirements of product.ini.
  explicit ProductStatus(const CStdString& name);

  // Checks the requirements against the computer.
  void SetComponentInfo() override;
  // The same against given measures.
  void checkRequirements(const SystemMeasures& measures);
  // -1 failed (or an administrator is needed and the user is none), 2 accepted below the
  // recommendation, 1 warned, 0 passed.
  int getStatus();

  // Decimal texts of the requirement's hexadecimal numbers; empty when there is no such part.
  CStdString getMinimumValue(const CStdString& requirement) const;
  CStdString getAcceptValue(const CStdString& requirement) const;
  CStdString getRecommendedValue(const CStdString& requirement) const;

  const std::vector<CStdString>& getFailed() const { return failed_; }
  const std::vector<CStdString>& getWarnings() const { return warnings_; }
  const std::vector<CStdString>& getAccepted() const { return accepted_; }
  int getLastStatus() const { return status_; }

 private:
  ProductIni::TextMap requirements_;
  std::vector<CStdString> failed_;
  std::vector<CStdString> warnings_;
  std::vector<CStdString> accepted_;
  int status_ = 0;
};

// The entries by short name (upper-case), in the order of the names' bytes.
class ComponentInfoMap : public std::map<CStdString, std::unique_ptr<ComponentInfo>> {
 public:
  // Builds the entries of install.map.
  ComponentInfoMap();

  // False when install.map or its [Components] section is missing.
  bool CreatingMap();
  // Adds the entry of the dotted name and of each of its prefixes; an existing entry stays.
  void addComponent(const CStdString& name);
  // Adds "PRODUCT" and "DRIVERS" and fills every entry. A component below one that cannot be
  // installed, at any depth, stays unavailable without being filled.
  void SetComponentInfos();

  ComponentInfo* find(const CStdString& shortName) const;

 private:
  // Fills the entry after every entry that lists it as a subcomponent.
  void fill(const CStdString& key, std::map<CStdString, int>& states);
};
