// A program that the system-variable tests copy into a machine and start there, so that the
// variables which depend on where the program lies see a folder of the machine. It writes
// ExpandSystemVariables of its one argument to "expanded.txt" in its current directory.
#include <cstdio>

#include "common/SystemVariables.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const CStdString expanded = ExpandSystemVariables(argv[1]);
  std::FILE* out = std::fopen("expanded.txt", "wb");
  if (!out) return 3;
  std::fwrite(expanded.data(), 1, expanded.size(), out);
  return std::fclose(out) == 0 ? 0 : 4;
}
