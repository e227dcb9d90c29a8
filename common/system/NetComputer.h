// A connection to another computer of the network with a user name and password: the
// computer itself, the administrative share of its system drive and a temporary folder there;
// and host names turned into IP address texts. The password is never logged.
#pragma once

#include <windows.h>

#include "common/PathObject.h"
#include "common/StdString.h"

class NetComputer {
 public:
  NetComputer(const CStdString& computer, const CStdString& user, const CStdString& password);
  ~NetComputer();
  NetComputer(const NetComputer&) = delete;
  NetComputer& operator=(const NetComputer&) = delete;

  // Connects to the computer, its system drive's administrative share and the temporary
  // folder "instdir.tmp" there (made when missing).
  bool Connect();
  // Removes the temporary folder when this connection made it, then cancels the connections;
  // false when a cancellation failed.
  bool Disconnect();
  // Connect, then Disconnect in any case: the result of the connection.
  bool TestConnection();
  // The first address of a host name as dotted text; false (ip untouched) when it does not
  // resolve.
  static bool RomoteHost(const CStdString& host, CStdString& ip);
  static CStdString GetLocalMachineIP();

  const PathObject& GetTempPath() const { return tempPath_; }
  const CStdString& GetAdminShare() const { return adminShare_; }

 private:
  DWORD addConnection(const CStdString& remote, const char* password, const char* user);
  DWORD cancelConnection(const CStdString& remote);
  // Removes a folder with everything in it, links as links; false when something stays.
  static bool removeTree(const CStdString& folder, int depth = 0);
  // Deeper than a Windows path can reach: only a loop of folders goes on.
  static constexpr int kMaxTreeDepth = 128;

  CStdString computer_;
  CStdString user_;
  CStdString password_;
  PathObject tempPath_;
  CStdString adminShare_;
  bool madeTempPath_ = false;
};
