// The process's connections to the simulated network's computers. Passwords are compared and
// forgotten: they are never kept, logged or journaled.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "machine/Network.h"
#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"
#include "winsim/Text.h"

namespace {

namespace network = winsim::network;

// What a connection leaves behind: the computer's id and the account, folded so that two spellings
// of one user compare equal. SessionUser derives the session from these records.
struct Connection {
  int64_t computer = 0;
  std::string user;  // folded
};

// Guards g_connections; SessionUser does not lock, so its caller must hold this.
std::mutex g_mutex;
std::map<std::string, Connection> g_connections;  // by folded remote name "\\name\share"

// "\\NAME" or "\\NAME\share" split; false for anything else.
bool SplitRemote(const std::string& remote, std::string* computer, std::string* share) {
  // The shortest name accepted is two backslashes and one character.
  if (remote.size() < 3 || remote[0] != '\\' || remote[1] != '\\') return false;
  const std::string rest = remote.substr(2);
  const size_t slash = rest.find('\\');
  *computer = rest.substr(0, slash);
  *share = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  while (!share->empty() && share->back() == '\\') share->pop_back();
  // Backslashes at the end are already dropped, so "\\PC\docs\" passes with the share "docs",
  // while "\\PC\docs\sub" fails. The outputs are filled in even when the result is false.
  return !computer->empty() && share->find('\\') == std::string::npos;
}

// The user of the computer's session in this process; empty when there is none.
std::string SessionUser(int64_t computer) {
  // The first match is enough, because WNetAddConnection2A refuses a second user for the same
  // computer.
  for (const auto& entry : g_connections)
    if (entry.second.computer == computer) return entry.second.user;
  return std::string();
}

// A share exists when its UNC path, such as "\\PC\docs", names a directory; a plain file does not
// count.
bool ShareExists(const network::Computer& computer, const std::string& share) {
  const std::string folder = winsim::ComputerFolder(computer.name);
  if (folder.empty()) return false;
  const std::string path = "\\\\" + winsim::AnsiFromUtf8(computer.name) + "\\" + share;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

DWORD WINAPI WNetAddConnection2A(LPNETRESOURCEA lpNetResource, LPCSTR lpPassword, LPCSTR lpUserName,
                                 DWORD /*dwFlags*/) {
  unsigned injected = 0;
  // An injected failure comes before the argument checks, so it is returned even for a null
  // resource.
  if (winsim::TakeFailure("WNetAddConnection2A", &injected)) return injected;
  if (!lpNetResource || !lpNetResource->lpRemoteName) return ERROR_INVALID_PARAMETER;
  if (lpNetResource->dwType != RESOURCETYPE_DISK && lpNetResource->dwType != RESOURCETYPE_ANY)
    return ERROR_BAD_DEV_TYPE;
  // Connections have no local device here: a name such as "Z:" is refused, while null and "" pass.
  if (lpNetResource->lpLocalName && *lpNetResource->lpLocalName) return ERROR_BAD_DEV_TYPE;
  std::string name;
  std::string share;
  if (!SplitRemote(lpNetResource->lpRemoteName, &name, &share)) return ERROR_BAD_NET_NAME;
  network::Computer computer;
  if (!network::FindComputer(winsim::Utf8FromAnsi(name), &computer)) return ERROR_BAD_NETPATH;
  // A computer that is off gives the same error as an unknown one, but only after the wait. This
  // comes before the lock, so the wait does not hold up other threads' connections.
  if (!network::IsSwitchedOn(computer)) {
    network::WaitForNoAnswer();
    return ERROR_BAD_NETPATH;
  }
  std::lock_guard<std::mutex> guard(g_mutex);
  const std::string session = SessionUser(computer.id);
  // The account: the one named (its computer part dropped), else the session's, else the
  // user logged on here.
  std::string user;
  std::string password = lpPassword ? lpPassword : "";
  if (lpUserName && *lpUserName) {
    user = lpUserName;
    user = user.substr(user.find('\\') == std::string::npos ? 0 : user.find('\\') + 1);
  } else if (!session.empty()) {
    user = session;
  } else {
    user = winsim::Machine::Get().Fact<std::string>("userName", "Anna");
  }
  const std::string folded = winsim::FoldedText(winsim::Utf8FromAnsi(user));
  nlohmann::json account;
  const nlohmann::json users =
      winsim::FactOf<nlohmann::json>(computer.facts, "users", nlohmann::json::object());
  if (users.is_object())
    for (const auto& entry : users.items())
      if (winsim::FoldedText(entry.key()) == folded) account = entry.value();
  // The account stays null when no user matches, so an unknown user and an entry that is not an
  // object both end in a logon failure.
  const bool known = account.is_object();
  // With no user named, an open session stands in for the password, which is then not compared.
  // Naming the user, even the session's own, brings the comparison back.
  const bool sessionReused = !(lpUserName && *lpUserName) && !session.empty();
  if (!known || (!sessionReused && winsim::FactOf<std::string>(account, "password", "") !=
                                       winsim::Utf8FromAnsi(password)))
    return ERROR_LOGON_FAILURE;
  // One process has one user for each computer. As this follows the password check, a wrong
  // password reports a logon failure even where the users also conflict.
  if (!session.empty() && session != folded) return ERROR_SESSION_CREDENTIAL_CONFLICT;
  if (!share.empty()) {
    if (!ShareExists(computer, share)) return ERROR_BAD_NET_NAME;
    // Administrative shares are for the computer's administrators only.
    if (share.back() == '$' && !winsim::FactOf<bool>(account, "admin", false))
      return ERROR_ACCESS_DENIED;
  }
  // Reached only after every check, so a refused call leaves the connections as they were.
  g_connections[winsim::FoldedText(lpNetResource->lpRemoteName)] = Connection{computer.id, folded};
  return NO_ERROR;
}

DWORD WINAPI WNetCancelConnection2A(LPCSTR lpName, DWORD /*dwFlags*/, BOOL /*fForce*/) {
  unsigned injected = 0;
  if (winsim::TakeFailure("WNetCancelConnection2A", &injected)) return injected;
  if (!lpName) return ERROR_INVALID_PARAMETER;
  std::string remote = lpName;
  while (remote.size() > 2 && remote.back() == '\\') remote.pop_back();
  std::lock_guard<std::mutex> guard(g_mutex);
  // Removes just the one remote name. The session with a computer ends when its last connection is
  // gone, and another user may then connect.
  return g_connections.erase(winsim::FoldedText(remote)) ? NO_ERROR : ERROR_NOT_CONNECTED;
}
