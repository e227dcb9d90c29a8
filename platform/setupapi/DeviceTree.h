// What SetupAPI, newdev and cfgmgr32 share: the machine's state, the INF directory and the
// OEM copies of INF files in it.
#pragma once

#include <string>

namespace winsim {
class Database;
}

namespace winsim::setupapi {

Database& State();

// The Windows INF directory ("<Windows>\inf").
std::string InfDirectory();

// Puts the INF at source (whose bytes are given) into the INF directory as an OEM INF: the
// oemN.inf that holds the same bytes already, else a copy as the first free oemN.inf (with its
// precompiled oemN.PNF). Its file name, or empty with the Windows error; existed tells, when
// given, that the copy was there already.
std::string CopyOemInf(const std::string& source, const std::string& bytes, unsigned* error,
                       bool* existed = nullptr);

// Whether a device's driver came from the OEM INF of that file name.
bool OemInfInUse(const std::string& fileName);

}  // namespace winsim::setupapi
