// Damaged or hostile lines in the demo's uninstall logs and a component description file, each
// naming a root or a folder Windows keeps in another spelling, and files outside the suite that
// a removal must leave alone.
#pragma once

#include <string>
#include <vector>

#include "MachineSnapshot.h"

namespace winsim::testing {

// Lays the demo machine in root for a removal of everything (its scanner removed first): its
// print queue emptied and the OutsideFiles and OutsideValues written; with hostile also
// AddHostileLines.
void LayRemovalDemo(const std::string& root, bool hostile);
// Adds the lines to CvnFiles.ulf, the older CvnFiles.usr and QuickPrint.cif of the demo machine
// in root.
void AddHostileLines(const std::string& root);
// Windows paths of files outside the suite: another vendor's program, a user's data, files in
// the folders Windows keeps.
std::vector<std::string> OutsideFiles();
// Registry values outside the suite, as the machine's snapshot names them ("key,value"):
// another vendor's, and values of Windows in the keys the hostile lines name.
std::vector<std::string> OutsideValues();
// The run on the hostile demo removed and made what the same run on the clean demo did, and
// every OutsideFiles file and OutsideValues value is still there (gtest expectations).
void ExpectChangeOfCleanDemo(const MachineChange& hostile, const MachineChange& clean);
// Writes every OutsideFiles file on the demo machine in root.
void WriteOutsideFiles(const std::string& root);

}  // namespace winsim::testing
