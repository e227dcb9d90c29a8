// A program that the define tests copy into a machine and start there, so that the defines which
// depend on where the program lies (the installation source root) see a folder of the machine.
// It evaluates its one argument as a define value and writes "ok" or "failed" and the value to
// "define.txt" in its current directory; its debug log goes to C:\define.log.
#include <cstdio>

#include "common/DebugLog.h"
#include "datamodel/CifDefine.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  GetDebugLog().SetFile("C:\\define.log");
  CifDefine defines(CifDefine::DefineMap(), nullptr);
  CStdString value = argv[1];
  const bool evaluated = defines.getDefine("X", value, CStdString());
  const CStdString result = CStdString(evaluated ? "ok\n" : "failed\n") + value;
  std::FILE* out = std::fopen("define.txt", "wb");
  if (!out) return 3;
  std::fwrite(result.data(), 1, result.size(), out);
  return std::fclose(out) == 0 ? 0 : 4;
}
