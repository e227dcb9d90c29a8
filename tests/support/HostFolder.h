// A folder of host files that no call through a machine may change: in the host's temporary
// folder (outside the machine) or in the test program's own folder (drive Z:). It holds
// "victim.txt", an empty folder "empty" and "folder\inner.txt", all with times in the past, so
// that any change shows in a snapshot.
#pragma once

#include <map>
#include <string>

namespace winsim::testing {

class HostFolder {
 public:
  explicit HostFolder(const std::string& parent);
  ~HostFolder();
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;

  const std::string& Path() const { return path_; }
  // The folder's own name.
  std::string Name() const;
  // Every entry, the folder itself included, with its type, last-write time and bytes (or link
  // target).
  std::map<std::string, std::string> Snapshot() const;

  // The running test program's folder: drive Z: of a program outside the machine.
  static std::string ProgramFolder();

 private:
  std::string path_;
};

}  // namespace winsim::testing
