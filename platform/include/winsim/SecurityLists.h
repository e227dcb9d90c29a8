// Access lists as the machine's state keeps them, and their binary Windows forms.
//
// A list is a JSON array of entries {"type": ACE type, "flags": ACE flags, "mask": access mask,
// "sid": "S-1-..."}, in order.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "../windows.h"

namespace winsim::security {

std::string SidText(const void* sid);
// The bytes of a SID written as "S-1-5-32-544"; empty when the text is no SID.
std::string SidBytes(const std::string& text);

// False when the list is malformed.
bool ListFromAcl(const void* acl, nlohmann::json* entries);
std::string AclBytes(const nlohmann::json& entries);
// A self-relative descriptor that holds only the list.
std::string SelfRelativeDescriptor(const nlohmann::json& entries);
// The list of a descriptor, absolute or self-relative: null when it has none (the key takes
// what it inherits), Everyone with full access for a null list. False when malformed.
bool ListFromDescriptor(const void* descriptor, nlohmann::json* entries);

// The specific rights each generic right stands for on one kind of object.
struct GenericMapping {
  DWORD read;
  DWORD write;
  DWORD execute;
  DWORD all;
};
// An access mask with its generic rights replaced by the object's specific rights.
DWORD MapGenericRights(DWORD access, const GenericMapping& mapping);

}  // namespace winsim::security
