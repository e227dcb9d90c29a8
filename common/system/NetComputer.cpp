#include "NetComputer.h"

#include <winsock2.h>

#include <cstring>

#include "common/DebugLog.h"
#include "common/FileFinder.h"
#include "common/FileOp.h"
#include "common/system/Registry.h"
#include "removal/FileRemoval.h"

NetComputer::NetComputer(const CStdString& computer, const CStdString& user,
                         const CStdString& password)
    : computer_(computer), user_(user), password_(password) {
  while (computer_.Left(1) == "\\") computer_ = computer_.Mid(1);
}

NetComputer::~NetComputer() = default;

DWORD NetComputer::addConnection(const CStdString& remote, const char* password, const char* user) {
  NETRESOURCEA resource{};
  resource.dwType = RESOURCETYPE_DISK;
  resource.lpRemoteName = const_cast<char*>(remote.c_str());
  return WNetAddConnection2A(&resource, password, user, 0);
}

DWORD NetComputer::cancelConnection(const CStdString& remote) {
  return WNetCancelConnection2A(remote.c_str(), 0, TRUE);
}

bool NetComputer::Connect() {
  CStdString server;
  server.Format("\\\\%s", computer_.c_str());
  DWORD code = addConnection(server, password_.c_str(), user_.c_str());
  if (code != NO_ERROR) {
    GetDebugLog() << "NetComputer::Connect: Could not connect to remote machine." << std::endl;
    GetDebugLog() << "\tShare name: " << server << std::endl;
    GetDebugLog() << "\tComputer name: " << computer_ << std::endl;
    GetDebugLog() << "\tError code: " << code << std::endl;
    return false;
  }
  Registry registry(computer_);
  const CStdString systemRoot = registry.ReadValueAsString(
      "HKLM", "Software\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot");
  if (systemRoot.empty()) {
    GetDebugLog() << "NetComputer::Connect: could not read remote registry on computer "
                  << computer_ << std::endl;
    return false;
  }
  adminShare_.Format("\\\\%s\\%c$", computer_.c_str(), systemRoot[0]);
  // The session of the first connection carries the credentials.
  code = addConnection(adminShare_, nullptr, nullptr);
  if (code != NO_ERROR) {
    GetDebugLog() << "NetComputer::Connect: WNetAddConnection2 failed with code " << code
                  << std::endl;
    GetDebugLog() << "\tShare name: " << adminShare_ << std::endl;
    GetDebugLog() << "\tComputer name: " << computer_ << std::endl;
    GetDebugLog() << "\tError code: " << code << std::endl;
    return false;
  }
  tempPath_ = PathObject(adminShare_ + "\\");
  tempPath_.AppendDirectory("instdir.tmp");
  const bool existed = FileOp::DirExists(tempPath_, false);
  if (!FileOp::DirExists(tempPath_, true)) {
    GetDebugLog() << "NetComputer::Connect: temp path could not be created." << std::endl;
    GetDebugLog() << "\tTemp path: " << tempPath_.GetFullPath() << std::endl;
    return false;
  }
  madeTempPath_ = madeTempPath_ || !existed;
  return true;
}

bool NetComputer::removeTree(const CStdString& folder, int depth) {
  PathObject directory;
  directory.SetDirectory(folder);
  // A link is removed itself, never entered: what it leads to is not this connection's.
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return RemoveScratch(directory);
  if (depth > kMaxTreeDepth) {
    GetDebugLog() << "NetComputer::Disconnect: " << folder << " lies too deep; left" << std::endl;
    return false;
  }
  PathObject pattern(folder + "\\");
  pattern.SetFileName("*");
  for (FileFinder finder(pattern); finder.IsValid(); finder.Next()) {
    if (finder.IsDots()) continue;
    const CStdString path = finder.GetPath().GetFullPath();
    if (finder.IsDirectory())
      removeTree(path, depth + 1);
    else if (!RemoveScratch(finder.GetPath()))
      GetDebugLog() << "NetComputer::Disconnect: could not delete " << path << " (error "
                    << GetLastError() << ")" << std::endl;
  }
  return RemoveScratch(directory);
}

bool NetComputer::Disconnect() {
  // The temporary folder goes while the share is still connected, and only when this
  // connection made it: a folder that was there before belongs to someone else.
  if (madeTempPath_) {
    CStdString folder = tempPath_.GetDirectory();
    if (!removeTree(folder))
      GetDebugLog() << "NetComputer::Disconnect: temp path could not be removed: " << folder
                    << std::endl;
    madeTempPath_ = false;
  }
  CStdString server;
  server.Format("\\\\%s", computer_.c_str());
  DWORD code = cancelConnection(server);
  if ((code == NO_ERROR || code == NERR_UseNotFound) && !adminShare_.empty())
    code = cancelConnection(adminShare_);
  if (code != NO_ERROR && code != NERR_UseNotFound) {
    GetDebugLog() << "NetComputer::Disconnect: Could not disconnect from remote machine."
                  << std::endl;
    GetDebugLog() << "\tComputer name: " << computer_ << std::endl;
    GetDebugLog() << "\tError code: " << code << std::endl;
    return false;
  }
  return true;
}

bool NetComputer::TestConnection() {
  const bool connected = Connect();
  Disconnect();
  return connected;
}

bool NetComputer::RomoteHost(const CStdString& host, CStdString& ip) {
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    GetDebugLog() << "NetComputer::RomoteHost: initial WinSock failed." << std::endl;
    return false;
  }
  bool resolved = false;
  struct hostent* answer = gethostbyname(host.c_str());
  if (answer && answer->h_addr_list && answer->h_addr_list[0]) {
    struct in_addr address {};
    std::memcpy(&address, answer->h_addr_list[0], 4);
    ip = inet_ntoa(address);
    resolved = true;
  } else {
    GetDebugLog() << "NetComputer::RomoteHost: gethostbyname failed." << std::endl;
  }
  WSACleanup();
  return resolved;
}

CStdString NetComputer::GetLocalMachineIP() {
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    GetDebugLog() << "NetComputer::GetLocalMachineIP: initial WinSock failed." << std::endl;
    return CStdString();
  }
  CStdString ip;
  char name[128] = {};
  if (gethostname(name, sizeof name) != 0) {
    GetDebugLog() << "NetComputer::GetLocalMachineIP: gethostname failed." << std::endl;
  } else if (!RomoteHost(name, ip)) {
    ip.clear();
  }
  WSACleanup();
  return ip;
}
