// Facts of the running system named in texts between dollar signs ($WINDOWS_DIR$ ...), and the
// search for the root of the installation media (the folder that holds
// "install\config\product.ini").
#pragma once

#include "StdString.h"

// The value of a system variable, computed anew on every call; the name is found without regard
// to case. Empty for a name that is not a system variable.
CStdString GetSystemVariable(const CStdString& name);

// The text with every pair of dollar signs and the name between them replaced by the value of
// that system variable (an unknown name vanishes with its signs; a lone "$" stays). Values are
// expanded in turn, as the search starts again from the beginning after every replacement; when
// values refer back to themselves, so that the text would come round again for ever, the text
// stays as it stands at that point. Every text that ResolveText makes passes through here.
CStdString ExpandSystemVariables(const CStdString& text);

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
