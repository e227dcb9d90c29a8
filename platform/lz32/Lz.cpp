// LZ32: files packed by compress.exe (SZDD), expanded by libmspack while they are copied.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "lz32/PackedFiles.h"
#include "windows.h"
#include "wincrt.h"
#include "winsim/Paths.h"

namespace {

// LZ handles start where Windows starts them, above any file handle of the 16-bit era.
constexpr INT kFirstHandle = 0x400;

struct LzFile {
  FILE* stream = nullptr;
  bool packed = false;  // an SZDD file, expanded on reading
};

std::mutex g_mutex;
std::map<INT, std::unique_ptr<LzFile>> g_files;
INT g_nextHandle = kFirstHandle;

// The file behind a handle, taken out of the table while it is used so that no other thread
// closes it meanwhile; Return puts it back.
std::unique_ptr<LzFile> Take(INT handle) {
  std::lock_guard<std::mutex> guard(g_mutex);
  auto it = g_files.find(handle);
  if (it == g_files.end()) return nullptr;
  std::unique_ptr<LzFile> file = std::move(it->second);
  g_files.erase(it);
  return file;
}

void Return(INT handle, std::unique_ptr<LzFile> file) {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_files[handle] = std::move(file);
}

LONG CopyPlain(FILE* source, FILE* destination) {
  char buffer[16384];
  LONG total = 0;
  for (;;) {
    const size_t got = fread(buffer, 1, sizeof buffer, source);
    if (got == 0) return ferror(source) ? LZERROR_READ : total;
    if (fwrite(buffer, 1, got, destination) != got) return LZERROR_WRITE;
    total += static_cast<LONG>(got);
  }
}

LONG CopyExpanded(FILE* source, FILE* destination) {
  msszdd_decompressor* decompressor = mspack_create_szdd_decompressor(winsim::PackedFileSystem());
  if (!decompressor) return LZERROR_GLOBALLOC;
  winsim::PackedFileName in;
  in.stream = source;
  winsim::PackedFileName out;
  out.stream = destination;
  const off_t start = ftello(destination);
  const int error = decompressor->decompress(decompressor, reinterpret_cast<const char*>(&in),
                                             reinterpret_cast<const char*>(&out));
  mspack_destroy_szdd_decompressor(decompressor);
  if (error == MSPACK_ERR_WRITE) return LZERROR_WRITE;
  if (error != MSPACK_ERR_OK) return LZERROR_READ;
  return static_cast<LONG>(ftello(destination) - start);
}

}  // namespace

INT WINAPI LZOpenFileA(LPSTR lpFileName, LPOFSTRUCT lpReOpenBuf, WORD wStyle) {
  if (lpReOpenBuf) {
    std::memset(lpReOpenBuf, 0, sizeof *lpReOpenBuf);
    lpReOpenBuf->cBytes = sizeof *lpReOpenBuf;
  }
  if (!lpFileName || !*lpFileName) {
    if (lpReOpenBuf) lpReOpenBuf->nErrCode = ERROR_FILE_NOT_FOUND;
    return LZERROR_BADINHANDLE;
  }
  const std::string full = winsim::FullWindowsPath(lpFileName);
  if (lpReOpenBuf) {
    std::strncpy(lpReOpenBuf->szPathName, full.c_str(), OFS_MAXPATHNAME - 1);
    lpReOpenBuf->fFixedDisk = 1;
  }
  const char* mode = "rb";
  if (wStyle & OF_CREATE)
    mode = "w+b";
  else if (wStyle & (OF_WRITE | OF_READWRITE))
    mode = "r+b";
  auto file = std::make_unique<LzFile>();
  file->stream = fopen(full.c_str(), mode);
  if (!file->stream) {
    if (lpReOpenBuf) lpReOpenBuf->nErrCode = static_cast<WORD>(GetLastError());
    return LZERROR_BADINHANDLE;
  }
  if (!(wStyle & OF_CREATE)) file->packed = winsim::PackedKindOf(full) == winsim::PackedKind::kSzdd;
  std::lock_guard<std::mutex> guard(g_mutex);
  const INT handle = g_nextHandle++;
  g_files[handle] = std::move(file);
  return handle;
}

LONG WINAPI LZCopy(INT hfSource, INT hfDest) {
  if (hfSource == hfDest) return LZERROR_BADOUTHANDLE;
  std::unique_ptr<LzFile> source = Take(hfSource);
  if (!source) return LZERROR_BADINHANDLE;
  std::unique_ptr<LzFile> destination = Take(hfDest);
  if (!destination) {
    Return(hfSource, std::move(source));
    return LZERROR_BADOUTHANDLE;
  }
  rewind(source->stream);
  LONG result = source->packed ? CopyExpanded(source->stream, destination->stream)
                               : CopyPlain(source->stream, destination->stream);
  if (result >= 0 && fflush(destination->stream) != 0) result = LZERROR_WRITE;
  Return(hfSource, std::move(source));
  Return(hfDest, std::move(destination));
  return result;
}

void WINAPI LZClose(INT hFile) {
  std::unique_ptr<LzFile> file = Take(hFile);
  if (file) fclose(file->stream);
}

INT WINAPI GetExpandedNameA(LPSTR lpszSource, LPSTR lpszBuffer) {
  if (!lpszSource || !lpszBuffer) return LZERROR_BADVALUE;
  FILE* stream = fopen(lpszSource, "rb");
  if (!stream) return LZERROR_BADINHANDLE;
  std::string name = lpszSource;
  char missing = 0;
  if (winsim::PackedKindOf(lpszSource) == winsim::PackedKind::kSzdd) {
    msszdd_decompressor* decompressor = mspack_create_szdd_decompressor(winsim::PackedFileSystem());
    winsim::PackedFileName in;
    in.stream = stream;
    msszddd_header* header =
        decompressor ? decompressor->open(decompressor, reinterpret_cast<const char*>(&in))
                     : nullptr;
    if (header) {
      missing = header->missing_char;
      decompressor->close(decompressor, header);
    }
    if (decompressor) mspack_destroy_szdd_decompressor(decompressor);
  }
  fclose(stream);
  if (missing != 0 && !name.empty() && name.back() == '_') name.back() = missing;
  const size_t length = name.size() < MAX_PATH - 1 ? name.size() : MAX_PATH - 1;
  std::memcpy(lpszBuffer, name.data(), length);
  lpszBuffer[length] = '\0';
  return 1;
}
