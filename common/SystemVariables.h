// Facts of the running system named in texts between dollar signs ($WINDOWS_DIR$ ...), and the
// search for the root of the installation media (the folder that holds
// "install\config\product.ini").
#pragma once

#include <cstddef>
#include <ctime>

#include "StdString.h"

// The value of a system variable, computed anew on every call; the name is found without regard
// to case. Empty for a name that is not a system variable.
CStdString GetSystemVariable(const CStdString& name);

// The text with every pair of dollar signs and the name between them replaced by the value of
// that system variable (an unknown name vanishes with its signs; a lone "$" stays). Values are
// expanded in turn, as the search starts again from the beginning after every replacement.
// Values that refer back to themselves would go on for ever, so an expansion stops, with a log
// line and the text as it stands, before it makes more than kExpansionReplacementsPerPair
// replacements for every pair of the given text reached so far, or before a replacement once
// the text has grown beyond kExpansionGrowth times its length plus kExpansionExtraLength
// characters. No real text comes near these bounds. Every text that ResolveText makes passes
// through here.
CStdString ExpandSystemVariables(const CStdString& text);
constexpr size_t kExpansionReplacementsPerPair = 1024;
constexpr size_t kExpansionGrowth = 64;
constexpr size_t kExpansionExtraLength = 65536;

// Where CURRENT_DATE reads the local time: the host's, unless a test pins a day here (the
// simulated platform keeps no calendar). A null source returns to the host's time.
using LocalTimeSource = std::tm (*)();
void SetLocalTimeSource(LocalTimeSource source);

// The installation root: the grandparent of the program's directory, a source named in the
// registry, or a CD-ROM drive, the first that holds the product configuration; empty when none
// does. A drive root is the drive alone ("D:").
CStdString GuessRootDir();

// A root found through one registry value of HKLM (REG_EXPAND_SZ split at ";", or the items of
// a REG_MULTI_SZ): the first entry with a product configuration in it or above it whose
// [CoinstallerData] "Prefix" equals the wanted prefix. Empty when none matches.
CStdString checkSourceFromRegistry(const CStdString& key, const CStdString& valueName,
                                   const CStdString& wantedPrefix);

// The first CD-ROM drive (A to Z) that holds the product configuration, as "D:"; empty when none.
CStdString FindCdRomRoot();
