// libmspack's file access over the machine: every file it opens is a Windows path on the
// machine, opened with the platform's C run-time library, so packed files obey the same paths
// and access as every other file.
#pragma once

#include <mspack.h>

#include <cstdio>
#include <string>

namespace winsim {

// What libmspack is handed as a file name: a Windows path, or a stream the caller keeps open
// (then it is neither opened nor closed by the library).
struct PackedFileName {
  std::string path;
  FILE* stream = nullptr;
};

// The file access for libmspack's decompressors; one for the process.
mspack_system* PackedFileSystem();

// The kind of packed file by its first bytes.
enum class PackedKind { kNone, kSzdd, kCabinet };
PackedKind PackedKindOf(const std::string& windowsPath);

}  // namespace winsim
