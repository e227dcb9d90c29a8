// Single compressed files of the Windows distribution kind (names ending in "_"), expanded to
// their uncompressed names through LZ32 (LZ files) or SetupAPI (MSZIP files).
#pragma once

#include <windows.h>

#include "common/PathObject.h"

class Uncompress {
 public:
  // The file name has more than one character and ends with "_".
  static bool IsCompressedName(const PathObject& path);
  // Loads "setupapi.dll" once for the process; true when it is there.
  static bool LoadSetupApi();
  // FILE_COMPRESSION_NONE, _WINLZA, _MSZIP or _NTCAB; -1 when SetupAPI cannot tell.
  static int GetCompressionType(const PathObject& path);
  // Expands the source, by way of a file in the temporary directory, to the destination's
  // folder under the name the source stored. With onlyIfNewer an existing destination of a
  // higher version (or the same version and a newer time) stays. finalPath receives the
  // destination written. True when the destination holds the expanded file afterwards, or was
  // kept as not older.
  static bool UncompressFile(const PathObject& source, const PathObject& destination,
                             PathObject& finalPath, bool onlyIfNewer);
  // LZOpenFileA on the path, shortened first when it is too long for LZ32.
  static int openLzFile(const CStdString& path, OFSTRUCT& openBuffer, WORD style);
  // The source's path with the file name it expands to, into name (MAX_PATH characters): 1, or
  // LZERROR_BADVALUE when it cannot be had.
  static int GetUncompressedName(const CStdString& source, char* name);
};

// A full path longer than LZ32 takes (126 characters) becomes its directory's short form and
// its file name; false when that is still too long or cannot be had (the path then stays).
bool shortenLongPath(CStdString& path);
