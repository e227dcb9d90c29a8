/*
 * Runs the Win32 token, SID, software restriction, privilege and shutdown calls on a simulated
 * machine and checks return values, last errors and journal entries. A test either builds its own
 * TestMachine from JSON settings such as isAdmin or windows, or takes the machine that the
 * SecurityTest fixture supplies. Administrator checks go from a token through its group list to
 * the attributes of one SID. The reboot tests depend on state kept between calls: a privilege
 * enabled in the process token decides whether ExitWindowsEx succeeds and adds a journal entry.
 */
#include <string>
#include <vector>

#include <windows.h>

#include "MachineFixture.h"
#include "WindowsSetup.h"
#include "winsim/Journal.h"

namespace {

using winsim::testing::MachineFixture;
using winsim::testing::TestMachine;

// The groups of a token, read as the administrator check reads them.
std::vector<BYTE> TokenGroupsOf(HANDLE token) {
  // The first call passes no buffer, so it has to fail, and its useful result is the byte count
  // left in size. That count sizes the vector for the second call. The last error is read at once,
  // before another call can replace it.
  DWORD size = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(size);
  EXPECT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), size, &size));
  return buffer;
}

// The attributes of BUILTIN\Administrators in a token, or -1 when it is not there.
long AdministratorsAttributes(HANDLE token) {
  std::vector<BYTE> buffer = TokenGroupsOf(token);
  // The expectations in TokenGroupsOf do not stop the test, so a failed size query arrives here as
  // an empty vector. Without this return, GroupCount would be read through a pointer to no data.
  if (buffer.empty()) return -1;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  EXPECT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS,
                                       0, 0, 0, 0, 0, 0, &administrators));
  // The groups and the SIDs they point to lie inside buffer, which must therefore live until the
  // loop ends.
  const TOKEN_GROUPS* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  long attributes = -1;
  for (DWORD i = 0; i < groups->GroupCount; ++i)
    if (EqualSid(groups->Groups[i].Sid, administrators)) attributes = groups->Groups[i].Attributes;
  // FreeSid reports success with a null pointer, the reverse of most calls here.
  EXPECT_EQ(FreeSid(administrators), nullptr);
  return attributes;
}

TEST(AdministratorCheckTest, TokenGroupsHoldAdministratorsWhenTheUserIsOne) {
  for (bool isAdmin : {true, false}) {
    SCOPED_TRACE(isAdmin);
    // The machine lives for one pass of the loop, so the second pass starts with a new one and the
    // token must be closed before the pass ends.
    TestMachine machine(nlohmann::json{{"isAdmin", isAdmin}});
    // Threads do not impersonate: the check falls back to the process's token.
    HANDLE token = nullptr;
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    const long attributes = AdministratorsAttributes(token);
    // For a user who is no administrator the search returns -1, so the comparison gives false and
    // matches isAdmin.
    EXPECT_EQ(attributes >= 0, isAdmin);
    if (isAdmin) {
      // Presence alone is not enough: a deny-only group is also listed in the token, but without
      // the enabled bit.
      EXPECT_TRUE(attributes & SE_GROUP_ENABLED);
    }
    EXPECT_TRUE(CloseHandle(token));
  }
}

TEST(SidTest, EqualSidComparesAuthorityAndEverySubAuthority) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID admins = nullptr;
  PSID users = nullptr;
  PSID worldAdmins = nullptr;
  PSID again = nullptr;
  // 32 and 544 are the values of the two RID constants in AdministratorsAttributes. The four SIDs
  // are S-1-5-32-544, S-1-5-32-545, S-1-1-32-544 and the first one again, so each unequal pair
  // differs from admins in one part only.
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &admins));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 545, 0, 0, 0, 0, 0, 0, &users));
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 2, 32, 544, 0, 0, 0, 0, 0, 0, &worldAdmins));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 544, 9, 9, 9, 9, 9, 9, &again));
  EXPECT_TRUE(EqualSid(admins, again));  // sub-authorities beyond the count do not count
  EXPECT_FALSE(EqualSid(admins, users));
  EXPECT_FALSE(EqualSid(admins, worldAdmins));
  PSID none = nullptr;
  // A SID needs at least one sub-authority, so a count of 0 is refused.
  EXPECT_FALSE(AllocateAndInitializeSid(&nt, 0, 0, 0, 0, 0, 0, 0, 0, 0, &none));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  for (PSID sid : {admins, users, worldAdmins, again}) FreeSid(sid);
}

class SecurityTest : public MachineFixture {};

TEST_F(SecurityTest, SaferNormalUserTokenKeepsAdministratorsForDenyOnlyAndStartsPrograms) {
  SAFER_LEVEL_HANDLE level = nullptr;
  ASSERT_TRUE(SaferCreateLevel(SAFER_SCOPEID_USER, SAFER_LEVELID_NORMALUSER, 0, &level, nullptr));
  HANDLE token = nullptr;
  ASSERT_TRUE(SaferComputeTokenFromLevel(level, nullptr, &token, 0, nullptr));
  // The whole value is compared, not one bit: the group stays in the token so that deny entries
  // still match it, but no enabled flag remains to grant access.
  EXPECT_EQ(AdministratorsAttributes(token), SE_GROUP_USE_FOR_DENY_ONLY);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // The command line parameter is a non-const pointer, hence a local array and not a string
  // literal.
  char line[] = "\"C:\\Suite\\helper.exe\" /user";
  ASSERT_TRUE(CreateProcessAsUserA(token, nullptr, line, nullptr, nullptr, FALSE, 0x228, nullptr,
                                   nullptr, &startup, &info));
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  // Process starts are looked up under the shared key CreateProcess, and the function field tells
  // which call made the entry. The last entry belongs to the call just asserted.
  const nlohmann::json entry = winsim::JournalEntries("CreateProcess").back();
  EXPECT_EQ(entry["function"], "CreateProcessAsUserA");
  EXPECT_EQ(entry["token"], "SaferNormalUser");

  // A level closes with SaferCloseLevel only.
  EXPECT_FALSE(CloseHandle(static_cast<HANDLE>(level)));
  EXPECT_TRUE(SaferCloseLevel(level));
  // The handle is passed by value, so level still holds the closed handle and the second close has
  // to be refused.
  EXPECT_FALSE(SaferCloseLevel(level));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(CloseHandle(token));
  EXPECT_FALSE(SaferCreateLevel(SAFER_SCOPEID_USER, 0x12345, 0, &level, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(SecurityTest, SaferFunctionsAreFoundInAdvapi32FromWindowsXpOn) {
  using CreateLevel = BOOL(WINAPI*)(DWORD, DWORD, DWORD, SAFER_LEVEL_HANDLE*, LPVOID);
  using CloseLevel = BOOL(WINAPI*)(SAFER_LEVEL_HANDLE);
  const struct {
    const char* windows;
    bool present;
  } cases[] = {{"98", false}, {"NT4", false}, {"2000", false},
               {"XP", true},  {"2003", true}, {"Vista", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windows);
    // The fixture's machine changes version in place, so the module lookups below must come after
    // this call in each pass.
    winsim::testing::SetWindows(machine_, c.windows);
    // Both ways to get the module are tried, with and without the extension and in different case,
    // and must offer the same exports.
    for (HMODULE advapi : {GetModuleHandleA("advapi32.dll"), LoadLibraryA("ADVAPI32")}) {
      ASSERT_NE(advapi, nullptr);
      for (const char* name : {"SaferCreateLevel", "SaferComputeTokenFromLevel", "SaferCloseLevel"})
        EXPECT_EQ(GetProcAddress(advapi, name) != nullptr, c.present) << name;
    }
    if (!c.present) continue;
    // The functions found are the platform's own.
    HMODULE advapi = GetModuleHandleA("advapi32.dll");
    // The cast goes through void (*)() because GCC accepts that type as a neutral step and
    // otherwise warns about casts between unlike function types.
    auto create = reinterpret_cast<CreateLevel>(
        reinterpret_cast<void (*)()>(GetProcAddress(advapi, "SaferCreateLevel")));
    auto close = reinterpret_cast<CloseLevel>(
        reinterpret_cast<void (*)()>(GetProcAddress(advapi, "SaferCloseLevel")));
    SAFER_LEVEL_HANDLE level = nullptr;
    ASSERT_TRUE(
        create(SAFER_SCOPEID_USER, SAFER_LEVELID_NORMALUSER, SAFER_LEVEL_OPEN, &level, nullptr));
    EXPECT_TRUE(close(level));
  }
}

// Enables the shutdown privilege as the reboot code does; the last error after the adjustment.
DWORD EnableShutdownPrivilege(DWORD access) {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), access, &token));
  TOKEN_PRIVILEGES privileges{};
  EXPECT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid));
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // AdjustTokenPrivileges can return TRUE and still report a problem through the last error.
  // Starting from 99 shows that a result of 0 was set by the call and not left over.
  SetLastError(99);
  const BOOL adjusted = AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  // The added high bit tells a failed call from a successful one that set an error: access denied,
  // 5, comes back as 0x10000005. The error is saved before CloseHandle can change it.
  const DWORD error = adjusted ? GetLastError() : GetLastError() | 0x10000000;
  CloseHandle(token);
  return error;
}

TEST_F(SecurityTest, RebootIsJournaledOnceTheShutdownPrivilegeIsEnabled) {
  EXPECT_FALSE(ExitWindowsEx(EWX_FORCE | EWX_REBOOT, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
  EXPECT_TRUE(winsim::JournalEntries("ExitWindowsEx").empty());

  // Without TOKEN_ADJUST_PRIVILEGES the token cannot be changed.
  EXPECT_EQ(EnableShutdownPrivilege(TOKEN_QUERY), 0x10000000u | ERROR_ACCESS_DENIED);
  // The privilege is enabled in the process's token, not in the handle, so it still holds after
  // the helper has closed its handle.
  EXPECT_EQ(EnableShutdownPrivilege(TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY), 0u);
  EXPECT_TRUE(ExitWindowsEx(EWX_FORCE | EWX_REBOOT, 0));
  const auto entries = winsim::JournalEntries("ExitWindowsEx");
  // One entry after two attempts shows that the refused call was not recorded.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["flags"], EWX_FORCE | EWX_REBOOT);
  EXPECT_EQ(entries[0]["reason"], 0);
}

TEST(ExitWindowsTest, Windows9xNeedsNoPrivilege) {
  TestMachine machine(nlohmann::json{{"windows", "98"}});
  EXPECT_TRUE(ExitWindowsEx(EWX_FORCE | EWX_REBOOT, 0));
  EXPECT_EQ(winsim::JournalEntries("ExitWindowsEx").size(), 1u);
}

TEST(PrivilegeTest, PrivilegesTheUserLacksAreNotAssigned) {
  TestMachine machine(nlohmann::json{{"isAdmin", false}});
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  // Privilege names are matched without regard to case. Finding the LUID says only that the
  // privilege exists, not that this token holds it.
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, "sedebugprivilege", &privileges.Privileges[0].Luid));
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
  // The call succeeds although nothing was enabled, so only the last error reveals the missing
  // privilege.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED));
  // A token opened without TOKEN_QUERY cannot be read.
  DWORD size = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseHandle(token));
  LUID luid{};
  EXPECT_FALSE(LookupPrivilegeValueA(nullptr, "SeMadeUpPrivilege", &luid));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SUCH_PRIVILEGE));
}

}  // namespace
