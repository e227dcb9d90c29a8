// Access tokens, security identifiers, privileges and the Safer levels. The user's groups follow
// the machine fact "isAdmin"; threads never impersonate.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Handles.h"
#include "QueuedFailure.h"
#include "Tokens.h"
#include "WindowsVersion.h"
#include "winsim/Journal.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"

namespace winsim {
namespace {

// The id travels as the low part of a LUID whose high part is 0; LookupPrivilegeValueA hands it
// out so and AdjustTokenPrivileges expects it so.
struct PrivilegeName {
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

// These two must agree with the rows of kPrivileges, since programs get the ids from there and
// ExitWindowsEx looks for this one in the token.
constexpr DWORD kShutdownPrivilege = 19;
constexpr DWORD kChangeNotifyPrivilege = 23;

// Privilege id -> attributes (SE_PRIVILEGE_ENABLED ...).
using PrivilegeSet = std::map<DWORD, DWORD>;

// An entry with 0 is held but disabled, while a missing entry is not held and cannot be enabled
// later. An ordinary user holds 3 privileges, an administrator 14 more, 17 in total, and at first
// just the change-notify one is enabled.
PrivilegeSet UserPrivileges(bool administrator) {
  PrivilegeSet privileges = {
      {kShutdownPrivilege, 0},
      {kChangeNotifyPrivilege, SE_PRIVILEGE_ENABLED | SE_PRIVILEGE_ENABLED_BY_DEFAULT},
      {25, 0}};
  if (administrator)
    for (DWORD luid : {5, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 20, 22, 24}) privileges[luid] = 0;
  return privileges;
}

// Asked anew on each call. GroupsOf therefore follows the fact as it stands, while the privileges
// of the process token use it only when that token is built.
bool IsAdministrator() {
  return Machine::Get().Fact<bool>("isAdmin", true);
}

// The primary token of this process on its machine: its privileges are shared by every handle
// to it, and a fresh machine gives a fresh token.
struct ProcessToken {
  // Guards the other fields. TheProcessToken releases it before returning, so whoever reads or
  // changes the privileges must lock it again.
  std::mutex mutex;
  bool made = false;
  std::string machine;
  PrivilegeSet privileges;
};

// Builds the privileges on the first call and again whenever the machine's root differs from the
// remembered one, which drops earlier adjustments. The object is never deleted, so the reference
// stays valid until the process ends.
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

// State of a token computed from a Safer level. It is kept apart from ProcessToken, so adjusting
// privileges here leaves those of the process alone.
struct TokenData {
  std::string name;
  bool limited = false;  // the Administrators group is for deny only
  std::mutex mutex;
  PrivilegeSet privileges;
};

// One class for two kinds of token: with data_ null it stands for the shared process token,
// otherwise it uses its own TokenData. The access rights belong to the handle object, so two
// handles to the process token can differ in what they permit.
class AccessToken : public HandleObject {
 public:
  // A handle to this process's own token.
  explicit AccessToken(DWORD access) : HandleObject(HandleKind::Token), access_(access) {}
  // A token of its own (computed from a Safer level).
  AccessToken(DWORD access, std::shared_ptr<TokenData> data)
      : HandleObject(HandleKind::Token), access_(access), data_(std::move(data)) {}

  DWORD Access() const { return access_; }
  std::string Name() const { return data_ ? data_->name : "process"; }
  bool Limited() const { return data_ && data_->limited; }
  // Runs fn on the token's privileges under their lock.
  template <class F>
  auto WithPrivileges(F&& fn) {
    // fn runs with the mutex held and must not ask for the same token's privileges again, because
    // std::mutex is not recursive and the thread would block itself.
    if (data_) {
      std::lock_guard<std::mutex> guard(data_->mutex);
      return fn(data_->privileges);
    }
    // TheProcessToken locks this same mutex for a moment, so it has to return before the guard
    // below is taken.
    ProcessToken& token = TheProcessToken();
    std::lock_guard<std::mutex> guard(token.mutex);
    return fn(token.privileges);
  }

 private:
  DWORD access_;
  std::shared_ptr<TokenData> data_;
};

class SaferLevelHandle : public HandleObject {
 public:
  explicit SaferLevelHandle(DWORD level) : HandleObject(HandleKind::SaferLevel), level_(level) {}
  // Makes CloseHandle refuse the handle and leave it in the table, where SaferCloseLevel can still
  // find it.
  bool ClosedByCloseHandle() const override { return false; }
  DWORD Level() const { return level_; }

 private:
  DWORD level_;
};

// A security identifier before it is laid out in memory. The authority is one byte because the
// values used here, 1 and 5, fit the last of the six authority bytes.
struct GroupSid {
  BYTE authority;
  std::vector<DWORD> subAuthorities;
  DWORD attributes;
};

constexpr DWORD kGroupOn = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;

// An administrator gets five groups, another user four. A limited token still lists the
// Administrators group but marks it for deny only, so a program must look at the attributes as
// well as at the identifier to tell whether the group grants anything.
std::vector<GroupSid> GroupsOf(const AccessToken& token) {
  std::vector<GroupSid> groups = {{1, {SECURITY_WORLD_RID}, kGroupOn}};
  if (IsAdministrator()) {
    groups.push_back({5,
                      {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS},
                      token.Limited() ? static_cast<DWORD>(SE_GROUP_USE_FOR_DENY_ONLY)
                                      : static_cast<DWORD>(kGroupOn | SE_GROUP_OWNER)});
  }
  groups.push_back({5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}, kGroupOn});
  groups.push_back({5, {SECURITY_INTERACTIVE_RID}, kGroupOn});
  groups.push_back({5, {SECURITY_AUTHENTICATED_USER_RID}, kGroupOn});
  return groups;
}

// The fixed part is 8 bytes: revision, count and six authority bytes. Each sub-authority adds 4,
// so the Administrators group with two of them takes 16.
DWORD SidLength(BYTE subAuthorityCount) {
  return 8 + 4 * static_cast<DWORD>(subAuthorityCount);
}

// The count must be checked before SidLength is used on a caller's identifier, because it decides
// how many bytes EqualSid compares.
bool ValidSid(const SID* sid) {
  return sid && sid->Revision == SID_REVISION && sid->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

// SaferCreateLevel admits five levels, so the default case stands for the disallowed one.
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
    default:
      return "SaferDisallowed";
  }
}

}  // namespace

// Gives false for a handle that is unknown or of another kind, and then leaves name untouched.
bool TokenName(HANDLE token, std::string* name) {
  auto object = FindHandleOf<AccessToken>(token, HandleKind::Token);
  if (!object) return false;
  *name = object->Name();
  return true;
}

}  // namespace winsim

using namespace winsim;

// Grants whatever access is asked for and merely records it; the calls that use the token check it
// later. A process handle from the table must be of the Process kind, while the pseudo handle
// skips the lookup.
BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
  if (FailsNow("OpenProcessToken")) return FALSE;
  if (!TokenHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<HandleObject> process;
  if (ProcessHandle != CurrentProcessPseudoHandle()) {
    process = FindHandle(ProcessHandle);
    if (!process || process->Kind() != HandleKind::Process) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  // Every process on the machine runs as the same user.
  *TokenHandle = AddHandle(std::make_shared<AccessToken>(DesiredAccess));
  return TRUE;
}

// Fails on every path, and the last error gives the reason. ERROR_NO_TOKEN means that the thread
// is valid but has no token of its own, which programs commonly take as the cue to open the
// process token.
BOOL WINAPI OpenThreadToken(HANDLE ThreadHandle, DWORD /*DesiredAccess*/, BOOL /*OpenAsSelf*/,
                            PHANDLE TokenHandle) {
  if (!TokenHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (ThreadHandle != CurrentThreadPseudoHandle()) {
    std::shared_ptr<HandleObject> thread = FindHandle(ThreadHandle);
    if (!thread || thread->Kind() != HandleKind::Thread) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  SetLastError(ERROR_NO_TOKEN);
  return FALSE;
}

// Meant to be called twice: first without a buffer to learn the size through ReturnLength, then
// with one that is large enough. The handle must have been opened with TOKEN_QUERY.
BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                LPVOID TokenInformation, DWORD TokenInformationLength,
                                PDWORD ReturnLength) {
  if (FailsNow("GetTokenInformation")) return FALSE;
  auto token = FindHandleOf<AccessToken>(TokenHandle, HandleKind::Token);
  if (!token) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!(token->Access() & TOKEN_QUERY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (TokenInformationClass != TokenGroups || !ReturnLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The group array, then the identifiers it points to, all in the caller's buffer.
  const std::vector<GroupSid> groups = GroupsOf(*token);
  // offsetof leaves out the one array element that TOKEN_GROUPS already contains. With 64-bit
  // pointers, an administrator's five groups need 8 + 5 * 16 = 88 bytes here, then 12 + 16 + 16 +
  // 12 + 12 = 68 for the identifiers, 156 in total.
  const DWORD header = static_cast<DWORD>(offsetof(TOKEN_GROUPS, Groups) +
                                          groups.size() * sizeof(SID_AND_ATTRIBUTES));
  DWORD needed = header;
  for (const GroupSid& group : groups)
    needed += SidLength(static_cast<BYTE>(group.subAuthorities.size()));
  *ReturnLength = needed;
  // The needed size has been stored by now, so a caller that fails here knows how much to
  // allocate.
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
    SID* sid = reinterpret_cast<SID*>(next);
    sid->Revision = SID_REVISION;
    sid->SubAuthorityCount = static_cast<BYTE>(groups[i].subAuthorities.size());
    std::memset(sid->IdentifierAuthority.Value, 0, 6);
    // The authority is a six-byte number with its highest byte first, so a small value belongs in
    // the last byte.
    sid->IdentifierAuthority.Value[5] = groups[i].authority;
    std::memcpy(next + 8, groups[i].subAuthorities.data(), 4 * groups[i].subAuthorities.size());
    // The entry points into the caller's own buffer, so it is valid only as long as that buffer
    // stays where it is.
    entries[i].Sid = sid;
    entries[i].Attributes = groups[i].attributes;
    next += SidLength(sid->SubAuthorityCount);
  }
  return TRUE;
}

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority,
                                     BYTE nSubAuthorityCount, DWORD nSubAuthority0,
                                     DWORD nSubAuthority1, DWORD nSubAuthority2,
                                     DWORD nSubAuthority3, DWORD nSubAuthority4,
                                     DWORD nSubAuthority5, DWORD nSubAuthority6,
                                     DWORD nSubAuthority7, PSID* pSid) {
  if (FailsNow("AllocateAndInitializeSid")) return FALSE;
  // Eight is the number of sub-authority parameters; a larger count would read past the values
  // array below.
  if (!pIdentifierAuthority || !pSid || nSubAuthorityCount == 0 || nSubAuthorityCount > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BYTE* memory = static_cast<BYTE*>(std::calloc(1, SidLength(nSubAuthorityCount)));
  if (!memory) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  SID* sid = reinterpret_cast<SID*>(memory);
  sid->Revision = SID_REVISION;
  sid->SubAuthorityCount = nSubAuthorityCount;
  sid->IdentifierAuthority = *pIdentifierAuthority;
  const DWORD values[8] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                           nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
  // Copies just the first nSubAuthorityCount values: with a count of 2 the other six arguments are
  // ignored, and 8 + 8 bytes fill the allocation exactly.
  std::memcpy(memory + 8, values, 4 * nSubAuthorityCount);
  *pSid = sid;
  return TRUE;
}

// Pairs with the calloc in AllocateAndInitializeSid. Identifiers inside a GetTokenInformation
// buffer are not allocations of their own and must not come here. A null pointer is harmless, as
// free ignores it.
PVOID WINAPI FreeSid(PSID pSid) {
  std::free(pSid);
  return nullptr;
}

BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2) {
  const SID* a = static_cast<const SID*>(pSid1);
  const SID* b = static_cast<const SID*>(pSid2);
  if (!ValidSid(a) || !ValidSid(b)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Clears the last error so that a FALSE for two different identifiers can be told from a FALSE
  // for an invalid one.
  SetLastError(ERROR_SUCCESS);
  // The counts are compared first: once they agree, both identifiers have the length given to
  // memcmp, and neither is read past its end.
  return a->SubAuthorityCount == b->SubAuthorityCount &&
         std::memcmp(a, b, SidLength(a->SubAuthorityCount)) == 0;
}

// Looks in the fixed table and not in a token, so finding an id does not mean that the user holds
// the privilege. On failure lpLuid is left alone.
BOOL WINAPI LookupPrivilegeValueA(LPCSTR /*lpSystemName*/, LPCSTR lpName, PLUID lpLuid) {
  if (FailsNow("LookupPrivilegeValueA")) return FALSE;
  if (!lpName || !lpLuid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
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

// Works in three steps under the token's lock: collect the changes, report the old state, then
// apply. No privilege is altered until the size of PreviousState has been checked.
BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges,
                                  PTOKEN_PRIVILEGES NewState, DWORD BufferLength,
                                  PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength) {
  if (FailsNow("AdjustTokenPrivileges")) return FALSE;
  auto token = FindHandleOf<AccessToken>(TokenHandle, HandleKind::Token);
  if (!token) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Filling PreviousState reveals the token's state, so it needs the right to query as well as the
  // right to adjust.
  if (!(token->Access() & TOKEN_ADJUST_PRIVILEGES) ||
      (PreviousState && !(token->Access() & TOKEN_QUERY))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!DisableAllPrivileges && !NewState) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return token->WithPrivileges([&](PrivilegeSet& privileges) -> BOOL {
    // The changes to make: id -> new attributes (0 disables).
    std::vector<std::pair<DWORD, DWORD>> changes;
    bool notAll = false;
    if (DisableAllPrivileges) {
      for (const auto& privilege : privileges)
        if (privilege.second & SE_PRIVILEGE_ENABLED) changes.emplace_back(privilege.first, 0);
    } else {
      for (DWORD i = 0; i < NewState->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& entry = NewState->Privileges[i];
        // A privilege the token lacks is skipped and the others still go through. If an
        // administrator asks for 19 and 7, only 19 is changed, and the call returns TRUE with
        // ERROR_NOT_ALL_ASSIGNED.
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
      if (ReturnLength) *ReturnLength = needed;
      // One change needs 4 + 12 = 16 bytes. Leaving here makes no change at all, so the caller can
      // repeat the call with a larger buffer.
      if (BufferLength < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
      }
      PreviousState->PrivilegeCount = static_cast<DWORD>(changes.size());
      // Must run before the loop that applies the changes, since it records the attributes they
      // are about to replace.
      for (size_t i = 0; i < changes.size(); ++i) {
        PreviousState->Privileges[i].Luid = LUID{changes[i].first, 0};
        PreviousState->Privileges[i].Attributes = privileges[changes[i].first];
      }
    }
    for (const auto& change : changes) {
      DWORD& attributes = privileges[change.first];
      // Tested first, so removal wins when both flags are set. The attributes reference is dead
      // after the erase and must not be used in this branch.
      if (change.second & SE_PRIVILEGE_REMOVED) {
        privileges.erase(change.first);
      } else if (change.second & SE_PRIVILEGE_ENABLED) {
        attributes |= SE_PRIVILEGE_ENABLED;
      } else {
        // Clears the enabled bit alone. Change-notify starts with enabled and enabled-by-default
        // both set, and keeps the second when it is disabled.
        attributes &= ~static_cast<DWORD>(SE_PRIVILEGE_ENABLED);
      }
    }
    // Success, yet the last error tells whether every privilege asked for was there.
    SetLastError(notAll ? ERROR_NOT_ALL_ASSIGNED : ERROR_SUCCESS);
    return TRUE;
  });
}

// Ends nothing: a permitted call is written to the journal and returns TRUE.
BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason) {
  if (FailsNow("ExitWindowsEx")) return FALSE;
  const bool endsSystem = (uFlags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF)) != 0;
  // A plain log-off has none of the three flags and needs no privilege, and neither does a call on
  // the Windows 9x family.
  if (endsSystem && CurrentWindowsFamily() != WindowsFamily::Windows9x) {
    ProcessToken& token = TheProcessToken();
    std::lock_guard<std::mutex> guard(token.mutex);
    auto it = token.privileges.find(kShutdownPrivilege);
    // Holding the privilege is not enough. UserPrivileges gives it out disabled, so a program has
    // to enable it through AdjustTokenPrivileges before this call succeeds.
    if (it == token.privileges.end() || !(it->second & SE_PRIVILEGE_ENABLED)) {
      SetLastError(ERROR_PRIVILEGE_NOT_HELD);
      return FALSE;
    }
  }
  JournalAppend({{"call", "ExitWindowsEx"}, {"flags", uFlags}, {"reason", dwReason}});
  return TRUE;
}

BOOL WINAPI SaferCreateLevel(DWORD dwScopeId, DWORD dwLevelId, DWORD /*OpenFlags*/,
                             SAFER_LEVEL_HANDLE* pLevelHandle, LPVOID /*lpReserved*/) {
  if (FailsNow("SaferCreateLevel")) return FALSE;
  const bool knownLevel =
      dwLevelId == SAFER_LEVELID_DISALLOWED || dwLevelId == SAFER_LEVELID_UNTRUSTED ||
      dwLevelId == SAFER_LEVELID_CONSTRAINED || dwLevelId == SAFER_LEVELID_NORMALUSER ||
      dwLevelId == SAFER_LEVELID_FULLYTRUSTED;
  // The scope is checked but not kept; the handle remembers the level alone.
  if (!pLevelHandle || !knownLevel ||
      (dwScopeId != SAFER_SCOPEID_MACHINE && dwScopeId != SAFER_SCOPEID_USER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pLevelHandle =
      static_cast<SAFER_LEVEL_HANDLE>(AddHandle(std::make_shared<SaferLevelHandle>(dwLevelId)));
  return TRUE;
}

// The token passed in is ignored. The result is built from the level and the machine's user, with
// full access and privileges of its own.
BOOL WINAPI SaferComputeTokenFromLevel(SAFER_LEVEL_HANDLE LevelHandle, HANDLE /*InAccessToken*/,
                                       PHANDLE OutAccessToken, DWORD /*dwFlags*/,
                                       LPVOID /*lpReserved*/) {
  if (FailsNow("SaferComputeTokenFromLevel")) return FALSE;
  auto level = FindHandleOf<SaferLevelHandle>(LevelHandle, HandleKind::SaferLevel);
  if (!level) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!OutAccessToken) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto data = std::make_shared<TokenData>();
  data->name = SaferTokenName(level->Level());
  // Below full trust the token keeps the Administrators group for deny only and loses the
  // administrator's privileges.
  data->limited = level->Level() != SAFER_LEVELID_FULLYTRUSTED;
  // On an administrator's machine the fully trusted level gives 17 privileges and the other levels
  // 3.
  data->privileges = UserPrivileges(!data->limited && IsAdministrator());
  *OutAccessToken = AddHandle(std::make_shared<AccessToken>(TOKEN_ALL_ACCESS, data));
  return TRUE;
}

BOOL WINAPI SaferCloseLevel(SAFER_LEVEL_HANDLE hLevelHandle) {
  // The kind is checked before anything is removed, so a handle of another kind passed by mistake
  // stays open. TakeHandle can still come back empty if another thread closed the level in
  // between.
  if (!FindHandleOf<SaferLevelHandle>(hLevelHandle, HandleKind::SaferLevel) ||
      !TakeHandle(hLevelHandle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
