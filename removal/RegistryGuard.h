// The one guard every deletion of a registry key asks before a key goes. Whatever a log, an
// action line or a component file names, the key is first brought into the form the registry
// resolves (levels split at "\", empty levels dropped, blanks around a level and case ignored,
// the text up to a NUL; HKCR is HKLM\SOFTWARE\Classes, HKCC the current hardware profile, the
// long root names as the short ones, every user's hive under HKU judged as HKCU) and then
// judged: a hive root, a key Windows and other programs share (SOFTWARE, its Microsoft\Windows
// and Windows NT keys with Run, Uninstall, App Paths, Shell Folders ..., Classes, Policies,
// SYSTEM with its control sets and the print system's keys, the user's Software, Control Panel,
// Environment and Printers) and any key above one never go as a whole. Keys and values below a
// kept key may go.
#pragma once

#include "common/StdString.h"

class RegistryGuard {
 public:
  enum Verdict { kMayDelete, kUnknownRoot, kRoot, kKeptKey, kAboveKeptKey };

  // The root and key in the form keys are compared in, e.g. "hklm\software\classes\x" for
  // HKCR,X and "hkcu\software" for HKEY_CURRENT_USER,Software\.
  static CStdString Canonical(const CStdString& root, const CStdString& key);
  // The verdict, without a word in the log.
  static Verdict Judge(const CStdString& root, const CStdString& key);
  // True when the key may be deleted; a refusal writes one line naming the key as written and
  // in canonical form, and the reason.
  static bool mayDeleteKey(const CStdString& root, const CStdString& key);
};
