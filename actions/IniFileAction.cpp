#include "IniFileAction.h"

#include <utility>

#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/IniFile.h"
#include "common/PathObject.h"
#include "common/StringTokenizer.h"

IniFileAction::IniFileAction(std::vector<CStdString> parameters) {
  parameters = FitParameters(std::move(parameters), 6);
  if (parameters[0].CompareNoCase("APPEND") == 0) operation_ = kAppend;
  if (parameters[0].CompareNoCase("UPDATE") == 0) operation_ = kUpdate;
  file_ = parameters[1];
  section_ = parameters[2];
  key_ = parameters[3];
  value_ = parameters[4];
  separator_ = parameters[5].IsEmpty() ? CStdString(",") : parameters[5];
  const PathObject path(file_);
  fileName_ = path.GetFileName();
  directory_ = path.GetDirectory();
  weight_ = 1;
}

std::unique_ptr<Action> IniFileAction::Make(std::vector<CStdString> parameters) {
  return std::make_unique<IniFileAction>(std::move(parameters));
}

bool IniFileAction::Perform() {
  switch (operation_) {
    case kAppend:
      return appendIniFile();
    case kUpdate:
      return updateIniFile();
    default:
      return false;
  }
}

bool IniFileAction::equals(const Action& other) const {
  const auto* same = dynamic_cast<const IniFileAction*>(&other);
  return same && same->file_.CompareNoCase(file_.c_str()) == 0 &&
         same->section_.CompareNoCase(section_.c_str()) == 0 &&
         same->key_.CompareNoCase(key_.c_str()) == 0 &&
         same->value_.CompareNoCase(value_.c_str()) == 0;
}

bool IniFileAction::appendIniFile() {
  if (appendOrUpdate()) return true;
  GetDebugLog() << "IniFileAction::appendIniFile: could not append file " << fileName_ << "."
                << std::endl;
  return false;
}

bool IniFileAction::updateIniFile() {
  if (appendOrUpdate()) return true;
  GetDebugLog() << "IniFileAction::updateIniFile: could not update file " << fileName_ << "."
                << std::endl;
  return false;
}

bool IniFileAction::createPath() {
  const PathObject path(file_);
  if (!path.HasDirectory() || FileOp::DirExists(path, true)) return true;
  GetDebugLog() << "IniFileAction::createPath: could not create path " << directory_ << "."
                << std::endl;
  return false;
}

bool IniFileAction::appendOrUpdate() {
  if (!createPath()) return false;
  IniFile ini(false);
  if (FileOp::Exists(PathObject(file_))) ini.Read(file_);
  CStdString value = value_;
  CStdString old;
  const IniSection* section = ini.FindSection(section_);
  if (operation_ == kAppend && section && section->GetValue(key_, old) && !old.IsEmpty()) {
    StringTokenizer items(old, separator_[0]);
    for (CStdString item; items.NextToken(item);) {
      if (item.Trim().CompareNoCase(value_.c_str()) != 0) continue;
      GetDebugLog() << "IniFileAction::appendOrUpdate: Could not append the value" << value_
                    << " as it already exists." << std::endl;
      return true;
    }
    value = old + separator_ + value_;
  }
  // An edit of the file's lines, so its comments and other lines stay.
  if (SetIniFileValue(file_, section_, key_, value)) return true;
  GetDebugLog() << "IniFileAction::appendOrUpdate: could not write file " << fileName_
                << "to the disk." << std::endl;
  return false;
}
