// Access tokens, privileges, the Safer levels and shutting Windows down. The user's groups
// follow the machine fact "isAdmin"; threads never impersonate.
#include "advapi32/Tokens.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kernel32/RunHandles.h"
#include "winsim/Failures.h"
#include "winsim/Handles.h"
#include "winsim/Journal.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"
#include "winsim/SecurityLists.h"
#include "winsim/SystemFacts.h"

namespace winsim {
namespace {

struct PrivilegeName {
  // The low half of the id. LookupPrivilegeValueA reports the high half as 0, and
  // AdjustTokenPrivileges treats any other high half as a privilege the token lacks.
  DWORD luid;
  const char* name;
};

// The documented locally unique ids of the privileges.
const PrivilegeName kPrivileges[] = {
    {2, "SeCreateTokenPrivilege"},
    {3, "SeAssignPrimaryTokenPrivilege"},
    {4, "SeLockMemoryPrivilege"},
    {5, "SeIncreaseQuotaPrivilege"},
    {6, "SeMachineAccountPrivilege"},
    {7, "SeTcbPrivilege"},
    {8, "SeSecurityPrivilege"},
    {9, "SeTakeOwnershipPrivilege"},
    {10, "SeLoadDriverPrivilege"},
    {11, "SeSystemProfilePrivilege"},
    {12, "SeSystemtimePrivilege"},
    {13, "SeProfileSingleProcessPrivilege"},
    {14, "SeIncreaseBasePriorityPrivilege"},
    {15, "SeCreatePagefilePrivilege"},
    {16, "SeCreatePermanentPrivilege"},
    {17, "SeBackupPrivilege"},
    {18, "SeRestorePrivilege"},
    {19, "SeShutdownPrivilege"},
    {20, "SeDebugPrivilege"},
    {21, "SeAuditPrivilege"},
    {22, "SeSystemEnvironmentPrivilege"},
    {23, "SeChangeNotifyPrivilege"},
    {24, "SeRemoteShutdownPrivilege"},
    {25, "SeUndockPrivilege"},
};

// Must agree with the table above: callers get the number from there, and ExitWindowsEx looks for
// this one.
constexpr DWORD kShutdownPrivilege = 19;
constexpr DWORD kChangeNotifyPrivilege = 23;

// Privilege id -> attributes (SE_PRIVILEGE_ENABLED ...).
using PrivilegeSet = std::map<DWORD, DWORD>;

// The privileges of a new token: three for a plain user, and fourteen more, 17 in all, for an
// administrator. An entry with 0 is held but disabled, which differs from one that is absent:
// AdjustTokenPrivileges can enable the first but not the second. Only the change-notify privilege
// starts enabled.
PrivilegeSet UserPrivileges(bool administrator) {
  PrivilegeSet privileges = {
      {kShutdownPrivilege, 0},
      {kChangeNotifyPrivilege, SE_PRIVILEGE_ENABLED | SE_PRIVILEGE_ENABLED_BY_DEFAULT},
      {25, 0}};
  if (administrator)
    for (DWORD luid : {5, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 20, 22, 24}) privileges[luid] = 0;
  return privileges;
}

bool IsAdministrator() {
  return Machine::Get().Fact<bool>("isAdmin", true);
}

// The primary token of this process on its machine: its privileges are shared by every handle
// to it, and a fresh machine gives a fresh token.
struct ProcessToken {
  // Guards the other fields. It is not recursive, so code that holds it must not call
  // TheProcessToken.
  std::mutex mutex;
  bool made = false;
  // The root of the machine the privileges were made for; a different root makes them stale.
  std::string machine;
  PrivilegeSet privileges;
};

// Gives the token, rebuilt first if the machine has changed since the last call, which discards
// earlier adjustments. The lock is released on return, so callers take the mutex themselves before
// using the privileges. The object is never destroyed, so it stays valid for code that runs late
// in the process's exit.
ProcessToken& TheProcessToken() {
  static ProcessToken* token = new ProcessToken();
  const std::string machine = Machine::Get().Root();
  std::lock_guard<std::mutex> guard(token->mutex);
  if (!token->made || token->machine != machine) {
    token->privileges = UserPrivileges(IsAdministrator());
    token->machine = machine;
    token->made = true;
  }
  return *token;
}

// The state of a token made by SaferComputeTokenFromLevel. It has its own privileges and lock, so
// adjusting such a token leaves the process's token alone.
struct TokenData {
  std::string name;
  bool limited = false;  // the Administrators group is for deny only
  std::mutex mutex;
  PrivilegeSet privileges;
};

// A token handle's object, in two kinds told apart by data_. Without data it is a view of the
// process token, so what one handle enables is seen through all such handles. With data it stands
// for a separate token. The access belongs to the handle in both cases.
class AccessToken : public KernelObject {
 public:
  // A handle to this process's own token.
  explicit AccessToken(DWORD access) : access_(access) {}
  // A token of its own (computed from a Safer level).
  AccessToken(DWORD access, std::shared_ptr<TokenData> data)
      : access_(access), data_(std::move(data)) {}

  DWORD Access() const { return access_; }
  std::string Name() const { return data_ ? data_->name : "process"; }
  // The process's own token is never limited; only a Safer token can be.
  bool Limited() const { return data_ && data_->limited; }
  // Runs fn on the token's privileges under their lock.
  template <class F>
  auto WithPrivileges(F&& fn) {
    // The lock is held while fn runs, so a sequence of reads and changes inside it is not
    // interrupted. For the same reason fn must not call WithPrivileges on the same token or, for
    // the process token, TheProcessToken, as it would wait for itself.
    if (data_) {
      std::lock_guard<std::mutex> guard(data_->mutex);
      return fn(data_->privileges);
    }
    // Looked up at each use and not kept in the handle, so a handle that outlives a change of
    // machine works on the new machine's privileges.
    ProcessToken& token = TheProcessToken();
    std::lock_guard<std::mutex> guard(token.mutex);
    return fn(token.privileges);
  }

 private:
  DWORD access_;
  std::shared_ptr<TokenData> data_;
};

class SaferLevelHandle : public KernelObject {
 public:
  explicit SaferLevelHandle(DWORD level) : level_(level) {}
  // A level is released with SaferCloseLevel, not with CloseHandle.
  bool ClosedByCloseHandle() const override { return false; }
  DWORD Level() const { return level_; }

 private:
  DWORD level_;
};

struct GroupSid {
  // Binary data kept in a string. It can contain zero bytes, so use data() and size(), never a C
  // string function.
  std::string sid;  // its bytes
  DWORD attributes;
};

constexpr DWORD kGroupOn = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;

// Worked out from the machine fact at each query, not stored in the token. An administrator has
// five groups, a plain user four. A limited token still lists Administrators, but for deny only:
// entries that deny the group apply to it, entries that allow it do not.
std::vector<GroupSid> GroupsOf(const AccessToken& token) {
  using security::SidBytes;
  std::vector<GroupSid> groups = {{SidBytes("S-1-1-0"), kGroupOn}};  // Everyone
  if (IsAdministrator()) {
    groups.push_back({SidBytes("S-1-5-32-544"),  // BUILTIN\Administrators
                      token.Limited() ? static_cast<DWORD>(SE_GROUP_USE_FOR_DENY_ONLY)
                                      : static_cast<DWORD>(kGroupOn | SE_GROUP_OWNER)});
  }
  groups.push_back({SidBytes("S-1-5-32-545"), kGroupOn});  // BUILTIN\Users
  groups.push_back({SidBytes("S-1-5-4"), kGroupOn});       // INTERACTIVE
  groups.push_back({SidBytes("S-1-5-11"), kGroupOn});      // Authenticated Users
  return groups;
}

std::string SaferTokenName(DWORD level) {
  switch (level) {
    case SAFER_LEVELID_FULLYTRUSTED:
      return "SaferFullyTrusted";
    case SAFER_LEVELID_NORMALUSER:
      return "SaferNormalUser";
    case SAFER_LEVELID_CONSTRAINED:
      return "SaferConstrained";
    case SAFER_LEVELID_UNTRUSTED:
      return "SaferUntrusted";
    // Reached for the disallowed level alone, since SaferCreateLevel refuses levels other than the
    // five known ones.
    default:
      return "SaferDisallowed";
  }
}

}  // namespace

// Gives other code the label of a token. On a handle that is not a token it returns false and
// leaves name as it was.
bool TokenName(HANDLE token, std::string* name) {
  auto object = LookupHandleAs<AccessToken>(token);
  if (!object) return false;
  *name = object->Name();
  return true;
}

}  // namespace winsim

using namespace winsim;

BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
  if (TakeInjectedFailure("OpenProcessToken")) return FALSE;
  if (!TokenHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The process handle only has to be valid. Whichever process it names, the result is a view of
  // the one process token.
  if (!IsProcessHandle(ProcessHandle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Every process on the machine runs as the same user.
  *TokenHandle = AddHandle(std::make_shared<AccessToken>(DesiredAccess));
  return TRUE;
}

// Ends in failure even with good arguments, since threads have no token of their own.
// ERROR_NO_TOKEN is the answer on which callers usually turn to OpenProcessToken, so the two
// argument errors are kept apart from it.
BOOL WINAPI OpenThreadToken(HANDLE ThreadHandle, DWORD /*DesiredAccess*/, BOOL /*OpenAsSelf*/,
                            PHANDLE TokenHandle) {
  if (!TokenHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsThreadHandle(ThreadHandle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  SetLastError(ERROR_NO_TOKEN);
  return FALSE;
}

BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                LPVOID TokenInformation, DWORD TokenInformationLength,
                                PDWORD ReturnLength) {
  if (TakeInjectedFailure("GetTokenInformation")) return FALSE;
  auto token = LookupHandleAs<AccessToken>(TokenHandle);
  if (!token) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!(token->Access() & TOKEN_QUERY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Groups are the only class answered, and the length pointer is required.
  if (TokenInformationClass != TokenGroups || !ReturnLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The group array, then the identifiers it points to, all in the caller's buffer.
  const std::vector<GroupSid> groups = GroupsOf(*token);
  // Measured from the offset of the array, because the structure already contains one element. For
  // an administrator in a 32-bit build this is 4 + 5 * 8 = 44 bytes; the five identifiers add 12 +
  // 16 + 16 + 12 + 12 = 68, so 112 are needed.
  const DWORD header = static_cast<DWORD>(offsetof(TOKEN_GROUPS, Groups) +
                                          groups.size() * sizeof(SID_AND_ATTRIBUTES));
  DWORD needed = header;
  for (const GroupSid& group : groups) needed += static_cast<DWORD>(group.sid.size());
  *ReturnLength = needed;
  // The length is stored before this test, so the usual first call with no buffer fails but tells
  // how much to allocate.
  if (!TokenInformation || TokenInformationLength < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  BYTE* buffer = static_cast<BYTE*>(TokenInformation);
  TOKEN_GROUPS* result = static_cast<TOKEN_GROUPS*>(TokenInformation);
  result->GroupCount = static_cast<DWORD>(groups.size());
  SID_AND_ATTRIBUTES* entries = result->Groups;
  BYTE* next = buffer + header;
  for (size_t i = 0; i < groups.size(); ++i) {
    std::memcpy(next, groups[i].sid.data(), groups[i].sid.size());
    // Points into the caller's buffer, so the result cannot be copied elsewhere byte by byte and
    // outlive it.
    entries[i].Sid = next;
    entries[i].Attributes = groups[i].attributes;
    next += groups[i].sid.size();
  }
  return TRUE;
}

BOOL WINAPI LookupPrivilegeValueA(LPCSTR /*lpSystemName*/, LPCSTR lpName, PLUID lpLuid) {
  if (TakeInjectedFailure("LookupPrivilegeValueA")) return FALSE;
  if (!lpName || !lpLuid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Names are compared without regard to case. Finding one says nothing about whether the user
  // holds it; that shows only when AdjustTokenPrivileges is called.
  for (const PrivilegeName& privilege : kPrivileges) {
    if (SameNameNoCase(privilege.name, lpName)) {
      lpLuid->LowPart = privilege.luid;
      lpLuid->HighPart = 0;
      return TRUE;
    }
  }
  SetLastError(ERROR_NO_SUCH_PRIVILEGE);
  return FALSE;
}

BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges,
                                  PTOKEN_PRIVILEGES NewState, DWORD BufferLength,
                                  PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength) {
  if (TakeInjectedFailure("AdjustTokenPrivileges")) return FALSE;
  auto token = LookupHandleAs<AccessToken>(TokenHandle);
  if (!token) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Asking for the previous state is a read of the token, so it takes the query right as well as
  // the right to adjust.
  if (!(token->Access() & TOKEN_ADJUST_PRIVILEGES) ||
      (PreviousState && !(token->Access() & TOKEN_QUERY))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!DisableAllPrivileges && !NewState) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Runs under the token's lock in three steps: collect the changes, report the old attributes,
  // then apply. Nothing is changed before the report is known to fit.
  return token->WithPrivileges([&](PrivilegeSet& privileges) -> BOOL {
    // The changes to make: id -> new attributes (0 disables).
    std::vector<std::pair<DWORD, DWORD>> changes;
    bool notAll = false;
    if (DisableAllPrivileges) {
      // NewState is ignored here, and only privileges now enabled are collected. On an untouched
      // process token that is change-notify alone, so a previous state would need 4 + 12 = 16
      // bytes.
      for (const auto& privilege : privileges)
        if (privilege.second & SE_PRIVILEGE_ENABLED) changes.emplace_back(privilege.first, 0);
    } else {
      for (DWORD i = 0; i < NewState->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& entry = NewState->Privileges[i];
        // A privilege the token does not hold is skipped and cannot be added this way. The others
        // are still carried out, and the call reports it only through the last error.
        if (entry.Luid.HighPart != 0 || !privileges.count(entry.Luid.LowPart)) {
          notAll = true;
          continue;
        }
        changes.emplace_back(entry.Luid.LowPart, entry.Attributes);
      }
    }
    if (PreviousState) {
      const DWORD needed = static_cast<DWORD>(offsetof(TOKEN_PRIVILEGES, Privileges) +
                                              changes.size() * sizeof(LUID_AND_ATTRIBUTES));
      // Written only when a previous state is asked for, and before the size test, so a caller
      // whose buffer is too small learns the size.
      if (ReturnLength) *ReturnLength = needed;
      if (BufferLength < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
      }
      PreviousState->PrivilegeCount = static_cast<DWORD>(changes.size());
      for (size_t i = 0; i < changes.size(); ++i) {
        PreviousState->Privileges[i].Luid = LUID{changes[i].first, 0};
        // Must be read before the loop below changes it. The lookup adds nothing to the map, since
        // only privileges present in it were collected.
        PreviousState->Privileges[i].Attributes = privileges[changes[i].first];
      }
    }
    for (const auto& change : changes) {
      DWORD& attributes = privileges[change.first];
      // Removal wins over enabling when both bits are set. The privilege then leaves the token: a
      // later attempt to enable it ends in ERROR_NOT_ALL_ASSIGNED.
      if (change.second & SE_PRIVILEGE_REMOVED) {
        privileges.erase(change.first);
      } else if (change.second & SE_PRIVILEGE_ENABLED) {
        attributes |= SE_PRIVILEGE_ENABLED;
      } else {
        // Clears just the enabled bit, so change-notify goes from enabled and enabled by default
        // to enabled by default. The privilege stays held and can be enabled again.
        attributes &= ~static_cast<DWORD>(SE_PRIVILEGE_ENABLED);
      }
    }
    // Success, yet the last error tells whether every privilege asked for was there.
    SetLastError(notAll ? ERROR_NOT_ALL_ASSIGNED : ERROR_SUCCESS);
    return TRUE;
  });
}

BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason) {
  if (TakeInjectedFailure("ExitWindowsEx")) return FALSE;
  // Logging off has the value 0 and so cannot be tested as a bit; it is what remains when none of
  // these are set, and it needs no privilege.
  const bool endsSystem = (uFlags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF)) != 0;
  if (endsSystem && MachineWindows().nt) {
    // Reads the process token itself, so a privilege enabled on a Safer token does not help. As
    // the shutdown privilege starts disabled, a program has to enable it with
    // AdjustTokenPrivileges first, even as administrator.
    ProcessToken& token = TheProcessToken();
    std::lock_guard<std::mutex> guard(token.mutex);
    // Uses find, as indexing would add a missing privilege to the token.
    auto it = token.privileges.find(kShutdownPrivilege);
    if (it == token.privileges.end() || !(it->second & SE_PRIVILEGE_ENABLED)) {
      SetLastError(ERROR_PRIVILEGE_NOT_HELD);
      return FALSE;
    }
  }
  // The request is written to the journal and nothing is ended here, so the caller goes on running
  // after a success.
  JournalAppend({{"call", "ExitWindowsEx"}, {"flags", uFlags}, {"reason", dwReason}});
  return TRUE;
}

BOOL WINAPI SaferCreateLevel(DWORD dwScopeId, DWORD dwLevelId, DWORD /*OpenFlags*/,
                             SAFER_LEVEL_HANDLE* pLevelHandle, LPVOID /*lpReserved*/) {
  if (TakeInjectedFailure("SaferCreateLevel")) return FALSE;
  const bool knownLevel =
      dwLevelId == SAFER_LEVELID_DISALLOWED || dwLevelId == SAFER_LEVELID_UNTRUSTED ||
      dwLevelId == SAFER_LEVELID_CONSTRAINED || dwLevelId == SAFER_LEVELID_NORMALUSER ||
      dwLevelId == SAFER_LEVELID_FULLYTRUSTED;
  // The scope is checked but not kept: levels of the machine and of the user behave the same from
  // here on.
  if (!pLevelHandle || !knownLevel ||
      (dwScopeId != SAFER_SCOPEID_MACHINE && dwScopeId != SAFER_SCOPEID_USER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pLevelHandle =
      static_cast<SAFER_LEVEL_HANDLE>(AddHandle(std::make_shared<SaferLevelHandle>(dwLevelId)));
  return TRUE;
}

BOOL WINAPI SaferComputeTokenFromLevel(SAFER_LEVEL_HANDLE LevelHandle, HANDLE /*InAccessToken*/,
                                       PHANDLE OutAccessToken, DWORD /*dwFlags*/,
                                       LPVOID /*lpReserved*/) {
  if (TakeInjectedFailure("SaferComputeTokenFromLevel")) return FALSE;
  auto level = LookupHandleAs<SaferLevelHandle>(LevelHandle);
  if (!level) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!OutAccessToken) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Every call makes fresh data, so two tokens from the same level do not share their privileges.
  // The token passed in plays no part; the new one is built from the level and the user's
  // standing.
  auto data = std::make_shared<TokenData>();
  data->name = SaferTokenName(level->Level());
  // Below full trust the token keeps the Administrators group for deny only and loses the
  // administrator's privileges.
  data->limited = level->Level() != SAFER_LEVELID_FULLYTRUSTED;
  // For an administrator, full trust gives the 17 privileges and each lower level the plain user's
  // three. These are the starting attributes, not those the process token has been adjusted to.
  data->privileges = UserPrivileges(!data->limited && IsAdministrator());
  *OutAccessToken = AddHandle(std::make_shared<AccessToken>(TOKEN_ALL_ACCESS, data));
  return TRUE;
}

BOOL WINAPI SaferCloseLevel(SAFER_LEVEL_HANDLE hLevelHandle) {
  // The type is checked first, so a token or other handle passed by mistake is refused and stays
  // open. A level closed before fails the same way.
  if (!LookupHandleAs<SaferLevelHandle>(hLevelHandle) || !RemoveHandle(hLevelHandle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
