// A restart of the machine, as a test triggers it. Nothing reaches the host: what Windows does
// between shutting down and the user's next logon happens to the machine's state.
//
// In order:
//   - the journal gets {"call": "Reboot"};
//   - every process has ended, so no file is in use any longer (the marks of winsim/Files.h go);
//   - NT family: the operations MoveFileExA scheduled with MOVEFILE_DELAY_UNTIL_REBOOT (the value
//     PendingFileRenameOperations under HKLM\SYSTEM\CurrentControlSet\Control\Session Manager,
//     pairs of "\??\" + source and destination) run in order: an empty destination deletes the
//     file or empty directory; a rename onto an existing file happens only when the destination
//     is marked "!" (MOVEFILE_REPLACE_EXISTING), else it is skipped; the value is removed;
//   - 9x family: the [rename] section of wininit.ini in the Windows directory runs in order
//     ("NUL=path" deletes the file, "destination=source" renames, replacing the destination);
//     the file is then renamed to wininit.bak;
//   - the values of HKLM\Software\Microsoft\Windows\CurrentVersion\RunOnce become journal
//     entries {"call": "RunOnce", "name": value name, "command": its text}, in their order,
//     without running anything, and are removed.
#pragma once

namespace winsim {

void RebootMachine();

}  // namespace winsim
