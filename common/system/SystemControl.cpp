#include "SystemControl.h"

#include <vector>

#include "common/OSInfo.h"

namespace {

constexpr DWORD kNineXRebootDelay = 2000;
constexpr size_t kMaxHelpFile = 259;

// The token of the current thread, else of the process; null on any other failure.
HANDLE OpenQueryToken() {
  HANDLE token = nullptr;
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token)) return token;
  if (GetLastError() != ERROR_NO_TOKEN) return nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return token;
  return nullptr;
}

}  // namespace

void RebootComputer() {
  if (OSInfo().IsNT()) {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
      TOKEN_PRIVILEGES privileges = {};
      LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
      privileges.PrivilegeCount = 1;
      privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
      CloseHandle(token);
    }
  } else {
    Sleep(kNineXRebootDelay);
  }
  ExitWindowsEx(EWX_FORCE | EWX_REBOOT, 0);
}

bool IsUserAdmin() {
  if (OSInfo().Is9x()) return true;
  HANDLE token = OpenQueryToken();
  if (!token) return false;
  DWORD size = 0;
  bool isAdmin = false;
  if (!GetTokenInformation(token, TokenGroups, nullptr, 0, &size) &&
      GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    std::vector<BYTE> buffer(size);
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (GetTokenInformation(token, TokenGroups, buffer.data(), size, &size) &&
        AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                 DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators)) {
      // Any group counts, also one that is only for deny.
      const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
      for (DWORD i = 0; i < groups->GroupCount && !isAdmin; ++i)
        isAdmin = EqualSid(groups->Groups[i].Sid, administrators) != FALSE;
      FreeSid(administrators);
    }
  }
  CloseHandle(token);
  return isAdmin;
}

void ShowWinHelp(HWND window, const CStdString& helpFile, UINT command, ULONG_PTR data) {
  WinHelpA(window, helpFile.Left(static_cast<int>(kMaxHelpFile)).c_str(), command, data);
}
