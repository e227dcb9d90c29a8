// The list sources that do more than read the driver catalogue: rows from a function of a
// library that the template names, the remote computers the user adds, and the components that
// lack the current language.
#pragma once

#include <vector>

#include <windows.h>

#include "ControlData.h"

// The list function of a custom library, with the C linkage both sides agree on: the parameters
// as a null-terminated array of zero-terminated strings; the answer is an array of the same
// form, or null. The answer stays the library's: the caller reads it and never frees it.
using ListFunction = const char* const* (*)(const char* const* parameters);
// Optional: called once after loading with the debug log's file name.
using SetupDebugLogFunction = int (*)(const char* fileName);

// Rows from a library function, loaded on a worker thread.
class DllBoxData : public BoxData {
 public:
  DllBoxData(const CStdString& libraryPath, const CStdString& functionName,
             const CStdString& parameterText);
  ~DllBoxData() override;

  void SetItems(const std::vector<CStdString>& items) override { BoxData::SetItems(items); }
  void Load() override;
  void SetParameters(const std::vector<CStdString>& parameters) override {
    parameters_ = parameters;
  }

  const std::vector<CStdString>& GetParameters() const { return parameters_; }
  bool IsLoaded() const { return library_ && function_; }

 private:
  HMODULE library_ = nullptr;
  ListFunction function_ = nullptr;
  std::vector<CStdString> parameters_;
};

// Remote computers by name or address ("name|more"): the local machine and a computer already
// listed are refused.
class ComputerBoxData : public BoxData {
 public:
  void AddItem(const CStdString& item) override;

  // The address a row stands for: a text whose first label has only digits is its own address,
  // anything else is resolved as a host name (empty when it does not resolve).
  static CStdString AddressOf(const CStdString& row, CStdString& name);
  // One computer: by name when either address is empty, by address otherwise.
  static bool SameComputer(const CStdString& nameA, const CStdString& addressA,
                           const CStdString& nameB, const CStdString& addressB);
};

// The suite's components that do not offer the current language, from "install.clm":
// label;language names joined by "|";key.
class LanguageGridData : public GridData {
 public:
  void Load() override;
  // "key=languages" per component that is not skipped.
  static void GetLanguageSupported(std::vector<CStdString>& entries);
};
