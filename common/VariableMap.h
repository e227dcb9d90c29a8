// Named variables of the GUI script and the command line; names compare without regard to case.
// Looking up a missing name with operator[] inserts it with an empty value.
#pragma once

#include <map>

#include "StdString.h"

class VariableMap : public std::map<CStdString, CStdString, LessNoCase> {};
