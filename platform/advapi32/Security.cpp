// Security identifiers, access lists and descriptors, built and read in their documented binary
// layouts.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/SecurityLists.h"

namespace winsim::security {
namespace {

// Converts access lists between their Windows binary form and JSON arrays whose entries carry a
// type, flags, a mask and a SID as text, and implements advapi32 calls on the same layouts.
// Reading goes from descriptor to ACL to the SID inside each ACE, and writing runs the other way.
// SetEntriesInAclA joins both directions: it decodes the old list, edits the JSON and encodes a
// new list. No state is kept here between calls; SIDs and ACLs handed to callers are LocalAlloc
// blocks that the caller must release.
constexpr size_t kSidHeader = 8;  // revision, count, six authority bytes
constexpr size_t kAceHeader = 8;  // ACE_HEADER and the mask

// Copying through memcpy lets a field be read at an offset that is not aligned for T.
template <class T>
T Load(const void* base, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const char*>(base) + offset, sizeof value);
  return value;
}

// Overwrites bytes in place and never grows the string, so callers size it first.
template <class T>
void Store(std::string& bytes, size_t offset, T value) {
  std::memcpy(&bytes[offset], &value, sizeof value);
}

size_t SidLength(const void* sid) {
  return kSidHeader + 4u * Load<BYTE>(sid, 1);
}

}  // namespace

// The authority is stored high byte first and so is built up by shifting, while subauthorities are
// DWORDs in host order. Authority bytes 0,0,0,0,0,5 with subauthorities 32 and 544 give
// "S-1-5-32-544" for revision 1.
std::string SidText(const void* sid) {
  const BYTE count = Load<BYTE>(sid, 1);
  unsigned long long authority = 0;
  for (int i = 0; i < 6; ++i) authority = (authority << 8) | Load<BYTE>(sid, 2 + i);
  std::string text = "S-" + std::to_string(Load<BYTE>(sid, 0)) + "-" + std::to_string(authority);
  for (BYTE i = 0; i < count; ++i)
    text += "-" + std::to_string(Load<DWORD>(sid, kSidHeader + 4u * i));
  return text;
}

// Inverse of SidText. Text it rejects yields an empty string, which AclBytes uses as its signal to
// skip an entry.
std::string SidBytes(const std::string& text) {
  if (text.compare(0, 2, "S-") != 0) return std::string();
  std::vector<unsigned long long> numbers;
  const char* p = text.c_str() + 2;
  while (*p) {
    char* end = nullptr;
    numbers.push_back(std::strtoull(p, &end, 10));
    // Stops on a part with no digits, or on a number followed by something other than a dash or
    // the end.
    if (end == p || (*end && *end != '-')) return std::string();
    p = *end ? end + 1 : end;
  }
  // The first two numbers are revision and authority, so "S-1-5" passes with no subauthorities,
  // and 15 subauthorities is the limit.
  if (numbers.size() < 2 || numbers.size() > 2 + 15) return std::string();
  std::string bytes(kSidHeader + 4 * (numbers.size() - 2), '\0');
  bytes[0] = static_cast<char>(numbers[0]);
  bytes[1] = static_cast<char>(numbers.size() - 2);
  for (int i = 0; i < 6; ++i)
    bytes[2 + i] = static_cast<char>((numbers[1] >> (8 * (5 - i))) & 0xFF);
  for (size_t i = 2; i < numbers.size(); ++i)
    Store<DWORD>(bytes, kSidHeader + 4 * (i - 2), static_cast<DWORD>(numbers[i]));
  return bytes;
}

// Returns false on a malformed list or an ACE that is neither allow nor deny; entries may then
// hold the ACEs read before the bad one.
bool ListFromAcl(const void* acl, nlohmann::json* entries) {
  *entries = nlohmann::json::array();
  const WORD size = Load<WORD>(acl, 2);
  const WORD count = Load<WORD>(acl, 4);
  size_t offset = sizeof(ACL);
  for (WORD i = 0; i < count; ++i) {
    // SidLength reads the count byte inside the SID, so the ACE header and fixed SID part, 16
    // bytes together, must fit before it is called.
    if (offset + kAceHeader + kSidHeader > size) return false;
    const BYTE type = Load<BYTE>(acl, offset);
    const WORD aceSize = Load<WORD>(acl, offset + 2);
    const void* sid = static_cast<const char*>(acl) + offset + kAceHeader;
    // The ACE must end within the list and be large enough for its SID. S-1-1-0 takes 12 bytes, so
    // its ACE needs at least 20. This also rules out a zero size, so the offset always advances.
    if ((type != ACCESS_ALLOWED_ACE_TYPE && type != ACCESS_DENIED_ACE_TYPE) ||
        offset + aceSize > size || kAceHeader + SidLength(sid) > aceSize)
      return false;
    entries->push_back({{"type", type},
                        {"flags", Load<BYTE>(acl, offset + 1)},
                        {"mask", Load<DWORD>(acl, offset + 4)},
                        {"sid", SidText(sid)}});
    offset += aceSize;
  }
  return true;
}

std::string AclBytes(const nlohmann::json& entries) {
  std::string bytes(sizeof(ACL), '\0');
  WORD count = 0;
  for (const nlohmann::json& entry : entries) {
    const std::string sid = SidBytes(entry.value("sid", ""));
    if (sid.empty()) continue;
    std::string ace(kAceHeader, '\0');
    ace[0] = static_cast<char>(entry.value("type", 0));
    ace[1] = static_cast<char>(entry.value("flags", 0));
    Store<WORD>(ace, 2, static_cast<WORD>(kAceHeader + sid.size()));
    Store<DWORD>(ace, 4, entry.value("mask", 0u));
    bytes += ace + sid;
    // Counts only the ACEs written, so skipped entries don't leave the header promising more than
    // the list holds.
    ++count;
  }
  bytes[0] = ACL_REVISION;
  // The size is known only once every ACE is appended. One entry for S-1-1-0 gives 8 + 8 + 12 = 28
  // bytes.
  Store<WORD>(bytes, 2, static_cast<WORD>(bytes.size()));
  Store<WORD>(bytes, 4, count);
  return bytes;
}

std::string SelfRelativeDescriptor(const nlohmann::json& entries) {
  std::string bytes(sizeof(SECURITY_DESCRIPTOR_RELATIVE), '\0');
  bytes[0] = SECURITY_DESCRIPTOR_REVISION;
  Store<WORD>(bytes, 2, static_cast<WORD>(SE_DACL_PRESENT | SE_SELF_RELATIVE));
  // At this point the string holds just the fixed header, so its size is the offset where the list
  // will start. Owner, group and SACL offsets stay zero, meaning absent.
  Store<DWORD>(bytes, offsetof(SECURITY_DESCRIPTOR_RELATIVE, Dacl),
               static_cast<DWORD>(bytes.size()));
  return bytes + AclBytes(entries);
}

// Tests the original access bits, not the result, so bits brought in by the mapping are never
// expanded again. GENERIC_READ with DELETE becomes mapping.read with DELETE.
DWORD MapGenericRights(DWORD access, const GenericMapping& mapping) {
  DWORD mapped =
      access & ~static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  if (access & GENERIC_READ) mapped |= mapping.read;
  if (access & GENERIC_WRITE) mapped |= mapping.write;
  if (access & GENERIC_EXECUTE) mapped |= mapping.execute;
  if (access & GENERIC_ALL) mapped |= mapping.all;
  return mapped;
}

bool ListFromDescriptor(const void* descriptor, nlohmann::json* entries) {
  if (Load<BYTE>(descriptor, 0) != SECURITY_DESCRIPTOR_REVISION) return false;
  const WORD control = Load<WORD>(descriptor, 2);
  // JSON null marks a descriptor without a DACL, which keeps it distinct from the empty array of a
  // DACL that has no entries.
  if (!(control & SE_DACL_PRESENT)) {
    *entries = nullptr;
    return true;
  }
  const void* acl = nullptr;
  // The self-relative form stores a byte offset from the descriptor's start, the absolute form a
  // real pointer. Zero in either means a present but null list.
  if (control & SE_SELF_RELATIVE) {
    const DWORD offset = Load<DWORD>(descriptor, offsetof(SECURITY_DESCRIPTOR_RELATIVE, Dacl));
    if (offset) acl = static_cast<const char*>(descriptor) + offset;
  } else {
    acl = Load<PACL>(descriptor, offsetof(SECURITY_DESCRIPTOR, Dacl));
  }
  if (!acl) {
    // A null list grants everyone everything.
    *entries = nlohmann::json::array({{{"type", ACCESS_ALLOWED_ACE_TYPE},
                                       {"flags", 0},
                                       {"mask", KEY_ALL_ACCESS},
                                       {"sid", "S-1-1-0"}}});
    return true;
  }
  return ListFromAcl(acl, entries);
}

}  // namespace winsim::security

using winsim::security::AclBytes;
using winsim::security::ListFromAcl;
using winsim::security::SidBytes;
using winsim::security::SidText;

// On success the caller owns the SID and releases it with FreeSid. On failure *pSid is left
// untouched.
BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority,
                                     BYTE nSubAuthorityCount, DWORD nSubAuthority0,
                                     DWORD nSubAuthority1, DWORD nSubAuthority2,
                                     DWORD nSubAuthority3, DWORD nSubAuthority4,
                                     DWORD nSubAuthority5, DWORD nSubAuthority6,
                                     DWORD nSubAuthority7, PSID* pSid) {
  if (winsim::TakeInjectedFailure("AllocateAndInitializeSid")) return FALSE;
  if (!pIdentifierAuthority || !pSid || nSubAuthorityCount == 0 || nSubAuthorityCount > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD subs[8] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                         nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
  BYTE* sid = static_cast<BYTE*>(LocalAlloc(LPTR, 8 + 4u * nSubAuthorityCount));
  if (!sid) return FALSE;
  sid[0] = SID_REVISION;
  sid[1] = nSubAuthorityCount;
  std::memcpy(sid + 2, pIdentifierAuthority->Value, 6);
  // Copies just the first nSubAuthorityCount values; the remaining arguments are ignored.
  std::memcpy(sid + 8, subs, 4u * nSubAuthorityCount);
  *pSid = sid;
  return TRUE;
}

PVOID WINAPI FreeSid(PSID pSid) {
  LocalFree(pSid);
  return nullptr;
}

DWORD WINAPI GetLengthSid(PSID pSid) {
  return pSid ? 8 + 4u * static_cast<BYTE*>(pSid)[1] : 0;
}

BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2) {
  const SID* a = static_cast<const SID*>(pSid1);
  const SID* b = static_cast<const SID*>(pSid2);
  for (const SID* sid : {a, b}) {
    if (!sid || sid->Revision != SID_REVISION || sid->SubAuthorityCount > SID_MAX_SUB_AUTHORITIES) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  // Clears the last error so that FALSE for two valid but different SIDs can be told from FALSE
  // for an invalid one.
  SetLastError(ERROR_SUCCESS);
  // Comparing the counts first means both SIDs have the same length, so memcmp stays inside each.
  return a->SubAuthorityCount == b->SubAuthorityCount &&
         std::memcmp(a, b, GetLengthSid(pSid1)) == 0;
}

BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor,
                                         DWORD dwRevision) {
  if (dwRevision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  // The zeroed control word makes this an absolute descriptor with no DACL, the form
  // SetSecurityDescriptorDacl accepts.
  SECURITY_DESCRIPTOR descriptor{};
  descriptor.Revision = SECURITY_DESCRIPTOR_REVISION;
  std::memcpy(pSecurityDescriptor, &descriptor, sizeof descriptor);
  return TRUE;
}

BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent,
                                      PACL pDacl, BOOL bDaclDefaulted) {
  // Changes are made on a local copy written back at the end, so a refused call leaves the
  // caller's descriptor as it was.
  SECURITY_DESCRIPTOR descriptor;
  std::memcpy(&descriptor, pSecurityDescriptor, sizeof descriptor);
  if (descriptor.Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  // A self-relative descriptor holds an offset where this code would store a pointer.
  if (descriptor.Control & SE_SELF_RELATIVE) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  descriptor.Control &= static_cast<WORD>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  if (bDaclPresent) {
    descriptor.Control |= SE_DACL_PRESENT;
    if (bDaclDefaulted) descriptor.Control |= SE_DACL_DEFAULTED;
    // Stores the pointer without copying the list, so the ACL must outlive the descriptor's use. A
    // null pDacl here is what ListFromDescriptor reports as full access for everyone.
    descriptor.Dacl = pDacl;
  } else {
    descriptor.Dacl = nullptr;
  }
  std::memcpy(pSecurityDescriptor, &descriptor, sizeof descriptor);
  return TRUE;
}

// Returns its error code directly. OldAcl is only read; the new list is a separate block that the
// caller frees with LocalFree. With no entries and no old list, the result is an empty ACL.
DWORD WINAPI SetEntriesInAclA(ULONG cCountOfExplicitEntries,
                              PEXPLICIT_ACCESS_A pListOfExplicitEntries, PACL OldAcl,
                              PACL* NewAcl) {
  if (!NewAcl || (cCountOfExplicitEntries && !pListOfExplicitEntries))
    return ERROR_INVALID_PARAMETER;
  *NewAcl = nullptr;
  nlohmann::json entries = nlohmann::json::array();
  // An old list holding an ACE type that ListFromAcl can't represent fails the call instead of
  // losing that ACE.
  if (OldAcl && !ListFromAcl(OldAcl, &entries)) return ERROR_INVALID_ACL;
  for (ULONG i = 0; i < cCountOfExplicitEntries; ++i) {
    const EXPLICIT_ACCESS_A& access = pListOfExplicitEntries[i];
    if (access.Trustee.TrusteeForm != TRUSTEE_IS_SID) return ERROR_NONE_MAPPED;
    if (!access.Trustee.ptstrName) return ERROR_INVALID_SID;
    // With the form checked above, ptstrName points to a binary SID, not to a string.
    const std::string sid = SidText(access.Trustee.ptstrName);
    // SET, DENY and REVOKE replace what the list held for the trustee; GRANT adds to it.
    if (access.grfAccessMode != GRANT_ACCESS) {
      nlohmann::json kept = nlohmann::json::array();
      for (const nlohmann::json& entry : entries)
        if (entry.value("sid", "") != sid) kept.push_back(entry);
      entries = kept;
    }
    BYTE flags = 0;
    if (access.grfInheritance & SUB_OBJECTS_ONLY_INHERIT) flags |= OBJECT_INHERIT_ACE;
    if (access.grfInheritance & SUB_CONTAINERS_ONLY_INHERIT) flags |= CONTAINER_INHERIT_ACE;
    const nlohmann::json entry = {
        {"type",
         access.grfAccessMode == DENY_ACCESS ? ACCESS_DENIED_ACE_TYPE : ACCESS_ALLOWED_ACE_TYPE},
        {"flags", flags},
        {"mask", access.grfAccessPermissions},
        {"sid", sid}};
    if (access.grfAccessMode == DENY_ACCESS) {
      // ACEs are evaluated in order, so a denial must precede the grants it overrides. Denying B
      // on a list that allows A gives deny B, allow A.
      entries.insert(entries.begin(), entry);  // denials come first
    } else if (access.grfAccessMode == SET_ACCESS || access.grfAccessMode == GRANT_ACCESS) {
      // A grant becomes its own ACE and is not merged with an existing one for the same SID.
      // REVOKE_ACCESS reaches neither branch, so it only removes.
      entries.push_back(entry);
    }
  }
  const std::string bytes = AclBytes(entries);
  void* acl = LocalAlloc(LPTR, bytes.size());
  if (!acl) return ERROR_NOT_ENOUGH_MEMORY;
  std::memcpy(acl, bytes.data(), bytes.size());
  *NewAcl = static_cast<PACL>(acl);
  return ERROR_SUCCESS;
}
