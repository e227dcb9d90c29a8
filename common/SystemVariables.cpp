#include "common/SystemVariables.h"

// No system variable is known yet: texts pass unchanged until the variable table is built here.
CStdString ExpandSystemVariables(const CStdString& text) {
  return text;
}
