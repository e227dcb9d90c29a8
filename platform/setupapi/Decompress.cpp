// SetupAPI's decompression of single packed files: SZDD files and cabinets (whose first file
// is what they expand to), through libmspack.
#include <sys/types.h>

#include <cstring>
#include <string>

#include "lz32/PackedFiles.h"
#include "windows.h"
#include "wincrt.h"
#include "winsim/Paths.h"

namespace {

struct PackedInfo {
  UINT type = FILE_COMPRESSION_NONE;
  DWORD sourceSize = 0;
  DWORD targetSize = 0;
};

// The Windows error when the file cannot be read, else 0 with what it holds.
DWORD Inspect(const std::string& path, PackedInfo* info) {
  FILE* stream = fopen(path.c_str(), "rb");
  if (!stream) return GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND;
  fseeko(stream, 0, SEEK_END);
  info->sourceSize = static_cast<DWORD>(ftello(stream));
  info->targetSize = info->sourceSize;
  winsim::PackedFileName name;
  name.stream = stream;
  switch (winsim::PackedKindOf(path)) {
    case winsim::PackedKind::kSzdd: {
      rewind(stream);
      msszdd_decompressor* szdd = mspack_create_szdd_decompressor(winsim::PackedFileSystem());
      msszddd_header* header =
          szdd ? szdd->open(szdd, reinterpret_cast<const char*>(&name)) : nullptr;
      if (header) {
        info->type = FILE_COMPRESSION_WINLZA;
        info->targetSize = static_cast<DWORD>(header->length);
        szdd->close(szdd, header);
      }
      if (szdd) mspack_destroy_szdd_decompressor(szdd);
      break;
    }
    case winsim::PackedKind::kCabinet: {
      rewind(stream);
      mscab_decompressor* cab = mspack_create_cab_decompressor(winsim::PackedFileSystem());
      mscabd_cabinet* cabinet =
          cab ? cab->open(cab, reinterpret_cast<const char*>(&name)) : nullptr;
      if (cabinet && cabinet->files) {
        info->type = FILE_COMPRESSION_MSZIP;
        info->targetSize = cabinet->files->length;
      }
      if (cabinet) cab->close(cab, cabinet);
      if (cab) mspack_destroy_cab_decompressor(cab);
      break;
    }
    case winsim::PackedKind::kNone:
      break;
  }
  fclose(stream);
  return 0;
}

DWORD ExpandSzdd(const std::string& source, const std::string& target) {
  msszdd_decompressor* szdd = mspack_create_szdd_decompressor(winsim::PackedFileSystem());
  if (!szdd) return ERROR_NOT_ENOUGH_MEMORY;
  winsim::PackedFileName in;
  in.path = source;
  winsim::PackedFileName out;
  out.path = target;
  const int error = szdd->decompress(szdd, reinterpret_cast<const char*>(&in),
                                     reinterpret_cast<const char*>(&out));
  mspack_destroy_szdd_decompressor(szdd);
  if (error == MSPACK_ERR_OK) return NO_ERROR;
  if (error == MSPACK_ERR_OPEN) return GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND;
  return error == MSPACK_ERR_WRITE ? ERROR_WRITE_FAULT : ERROR_INVALID_DATA;
}

DWORD ExpandCabinet(const std::string& source, const std::string& target) {
  mscab_decompressor* cab = mspack_create_cab_decompressor(winsim::PackedFileSystem());
  if (!cab) return ERROR_NOT_ENOUGH_MEMORY;
  winsim::PackedFileName in;
  in.path = source;
  mscabd_cabinet* cabinet = cab->open(cab, reinterpret_cast<const char*>(&in));
  DWORD result = ERROR_INVALID_DATA;
  if (cabinet && cabinet->files) {
    winsim::PackedFileName out;
    out.path = target;
    const int error = cab->extract(cab, cabinet->files, reinterpret_cast<const char*>(&out));
    if (error == MSPACK_ERR_OK)
      result = NO_ERROR;
    else if (error == MSPACK_ERR_OPEN)
      result = GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
    else if (error == MSPACK_ERR_WRITE)
      result = ERROR_WRITE_FAULT;
  }
  if (cabinet) cab->close(cab, cabinet);
  mspack_destroy_cab_decompressor(cab);
  return result;
}

}  // namespace

BOOL WINAPI SetupGetFileCompressionInfoExA(LPCSTR SourceFileName, LPSTR ActualSourceFileNameBuffer,
                                           DWORD ActualSourceFileNameBufferLen,
                                           PDWORD RequiredBufferLen, PDWORD SourceFileSize,
                                           PDWORD TargetFileSize, PUINT CompressionType) {
  if (!SourceFileName || !SourceFileSize || !TargetFileSize || !CompressionType) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PackedInfo info;
  const DWORD error = Inspect(SourceFileName, &info);
  if (error != 0) {
    SetLastError(error);
    return FALSE;
  }
  const DWORD required = static_cast<DWORD>(std::strlen(SourceFileName) + 1);
  if (RequiredBufferLen) *RequiredBufferLen = required;
  *SourceFileSize = info.sourceSize;
  *TargetFileSize = info.targetSize;
  *CompressionType = info.type;
  if (ActualSourceFileNameBuffer) {
    if (ActualSourceFileNameBufferLen < required) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(ActualSourceFileNameBuffer, SourceFileName, required);
  }
  SetLastError(NO_ERROR);
  return TRUE;
}

DWORD WINAPI SetupGetFileCompressionInfoA(LPCSTR SourceFileName, LPSTR* ActualSourceFileName,
                                          PDWORD SourceFileSize, PDWORD TargetFileSize,
                                          PUINT CompressionType) {
  if (!SourceFileName || !ActualSourceFileName || !SourceFileSize || !TargetFileSize ||
      !CompressionType)
    return ERROR_INVALID_PARAMETER;
  *ActualSourceFileName = nullptr;
  PackedInfo info;
  const DWORD error = Inspect(SourceFileName, &info);
  if (error != 0) return error;
  const size_t size = std::strlen(SourceFileName) + 1;
  LPSTR name = static_cast<LPSTR>(LocalAlloc(LMEM_FIXED, size));
  if (!name) return ERROR_NOT_ENOUGH_MEMORY;
  std::memcpy(name, SourceFileName, size);
  *ActualSourceFileName = name;
  *SourceFileSize = info.sourceSize;
  *TargetFileSize = info.targetSize;
  *CompressionType = info.type;
  return NO_ERROR;
}

DWORD WINAPI SetupDecompressOrCopyFileA(LPCSTR SourceFileName, LPCSTR TargetFileName,
                                        PUINT CompressionType) {
  if (!SourceFileName || !TargetFileName) return ERROR_INVALID_PARAMETER;
  UINT type = 0;
  if (CompressionType) {
    type = *CompressionType;
  } else {
    PackedInfo info;
    const DWORD error = Inspect(SourceFileName, &info);
    if (error != 0) return error;
    type = info.type;
  }
  const std::string source = winsim::FullWindowsPath(SourceFileName);
  const std::string target = winsim::FullWindowsPath(TargetFileName);
  if (type == FILE_COMPRESSION_NONE)
    return CopyFileA(source.c_str(), target.c_str(), FALSE) ? NO_ERROR : GetLastError();
  if (type > FILE_COMPRESSION_NTCAB) return ERROR_INVALID_PARAMETER;
  // Expanded beside the target first, so that a damaged source leaves the target as it was.
  const std::string folder = target.substr(0, target.find_last_of('\\') + 1);
  char partial[MAX_PATH] = {};
  if (GetTempFileNameA(folder.c_str(), "exp", 0, partial) == 0) return GetLastError();
  const DWORD result = type == FILE_COMPRESSION_WINLZA ? ExpandSzdd(source, partial)
                                                       : ExpandCabinet(source, partial);
  if (result == NO_ERROR && MoveFileExA(partial, target.c_str(), MOVEFILE_REPLACE_EXISTING))
    return NO_ERROR;
  const DWORD error = result != NO_ERROR ? result : GetLastError();
  DeleteFileA(partial);
  return error;
}
