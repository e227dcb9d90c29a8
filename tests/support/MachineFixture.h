// A fresh machine for each test: a machine folder (made by CreateMachine) with a drive C:,
// named by WINSIM_ROOT while the test runs, and removed afterwards.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace winsim::testing {

class TestMachine {
 public:
  // facts are merged over the defaults (Windows XP, answers boxes unattended).
  explicit TestMachine(const nlohmann::json& facts = nlohmann::json::object());
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  const std::string& Root() const { return root_; }
  // Rewrites the machine's facts with these merged in, and reloads the machine.
  void SetFacts(const nlohmann::json& facts);
  // The host path of a Windows path on the machine.
  std::string Host(const std::string& windowsPath) const;
  // Writes a file at a Windows path, making its folders.
  void WriteFile(const std::string& windowsPath, const std::string& content) const;
  // The bytes of a file at a Windows path; empty when missing.
  std::string ReadFile(const std::string& windowsPath) const;
  bool FileExists(const std::string& windowsPath) const;

 private:
  std::string root_;
  std::string savedDirectory_;
  nlohmann::json facts_;
};

// The bytes of a host file; empty when it cannot be read.
std::string ReadHostFile(const std::string& hostPath);

class MachineFixture : public ::testing::Test {
 protected:
  TestMachine machine_;
};

}  // namespace winsim::testing
