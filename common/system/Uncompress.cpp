#include "Uncompress.h"

#include <cstring>
#include <mutex>

#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/OSInfo.h"
#include "wincrt.h"

namespace {

constexpr size_t kLzPathLimit = 126;
// The stored name lies in the first bytes of an MSZIP file.
constexpr size_t kNameSearchBytes = 99;

// Loaded on first need and kept until the process ends.
HMODULE g_setupApi = nullptr;
std::mutex g_setupApiMutex;

template <class F>
F SetupApiFunction(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(g_setupApi, name)));
}

using GetInfoExFunction = BOOL(WINAPI*)(LPCSTR, LPSTR, DWORD, PDWORD, PDWORD, PDWORD, PUINT);
using GetInfoFunction = DWORD(WINAPI*)(LPCSTR, LPSTR*, PDWORD, PDWORD, PUINT);
using DecompressFunction = DWORD(WINAPI*)(LPCSTR, LPCSTR, PUINT);

// The extension the stored name gives after the base name: "." and what follows up to the
// first character a plain extension cannot hold, so that a name in the file's bytes never
// reaches another folder.
CStdString PlainExtension(const char* stored, size_t length) {
  if (length == 0 || stored[0] != '.') return CStdString();
  size_t end = 1;
  while (end < length) {
    const unsigned char c = static_cast<unsigned char>(stored[end]);
    if (c < 32 || std::strchr("\\/:.*?\"<>|", c)) break;
    ++end;
  }
  // A dot alone is no extension (Windows drops a trailing dot).
  return end > 1 ? CStdString(std::string(stored, end)) : CStdString();
}

// The MSZIP file's own name: its base name with the extension it stored after that name.
int StoredMsZipName(const CStdString& source, char* name) {
  const PathObject path(source);
  CStdString base = path.GetFileName();
  base.MakeLower();
  const int dot = base.ReverseFind('.');
  if (dot >= 0) base = base.Left(dot);
  FILE* file = fopen(source.c_str(), "rb");
  if (!file) return LZERROR_BADVALUE;
  char bytes[kNameSearchBytes];
  const size_t got = fread(bytes, 1, sizeof bytes, file);
  fclose(file);
  std::string head(bytes, got);
  for (char& c : head) c = LowerAscii(c);
  if (base.empty()) return LZERROR_BADVALUE;
  const size_t found = head.find(base);
  if (found == std::string::npos) return LZERROR_BADVALUE;
  const size_t start = found + base.size();
  size_t end = head.find('\0', start);
  if (end == std::string::npos) end = head.size();
  PathObject expanded = path;
  expanded.SetFileName(base + PlainExtension(head.data() + start, end - start));
  const CStdString full = expanded.GetFullPath();
  const size_t length = full.size() < MAX_PATH - 1 ? full.size() : MAX_PATH - 1;
  std::memcpy(name, full.data(), length);
  name[length] = '\0';
  return 1;
}

void removeWorkingFile(const PathObject& working) {
  if (!FileOp::Remove(working, 0))
    GetDebugLog() << "Uncompress::UncompressFile: could not delete temp file "
                  << working.GetFullPath() << "." << std::endl;
}

}  // namespace

bool shortenLongPath(CStdString& path) {
  if (path.size() <= kLzPathLimit) return true;
  const int slash = path.ReverseFind('\\');
  if (slash < 0) return false;
  const CStdString directory = path.Left(slash);
  char shortDirectory[MAX_PATH] = {};
  const DWORD length = GetShortPathNameA(directory.c_str(), shortDirectory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  const CStdString shortened = CStdString(shortDirectory) + "\\" + path.Mid(slash + 1);
  if (shortened.size() > kLzPathLimit) return false;
  path = shortened;
  return true;
}

bool Uncompress::IsCompressedName(const PathObject& path) {
  const CStdString name = path.GetFileName();
  return name.size() > 1 && name.back() == '_';
}

bool Uncompress::LoadSetupApi() {
  std::lock_guard<std::mutex> guard(g_setupApiMutex);
  if (g_setupApi) return true;
  g_setupApi = LoadLibraryA("setupapi.dll");
  if (g_setupApi) {
    GetDebugLog() << "Uncompress::LoadSetupApi: Loaded SetupAPI Library." << std::endl;
    return true;
  }
  GetDebugLog() << "Uncompress::LoadSetupApi: SetupAPI library was not loaded. Stop." << std::endl;
  return false;
}

int Uncompress::GetCompressionType(const PathObject& path) {
  if (!LoadSetupApi()) return -1;
  const CStdString full = path.GetFullPath();
  DWORD sourceSize = 0;
  DWORD targetSize = 0;
  UINT type = 0;
  if (auto getInfoEx = SetupApiFunction<GetInfoExFunction>("SetupGetFileCompressionInfoExA")) {
    DWORD required = 0;
    if (!getInfoEx(full.c_str(), nullptr, 0, &required, &sourceSize, &targetSize, &type)) return -1;
    return static_cast<int>(type);
  }
  if (auto getInfo = SetupApiFunction<GetInfoFunction>("SetupGetFileCompressionInfoA")) {
    LPSTR actualName = nullptr;
    const DWORD result = getInfo(full.c_str(), &actualName, &sourceSize, &targetSize, &type);
    if (actualName) LocalFree(actualName);
    return result == NO_ERROR ? static_cast<int>(type) : -1;
  }
  GetDebugLog() << "Uncompress::GetCompressionType: Function in SetupApi.dll "
                   "GetFileCompressionInfoEx or GetFileCompressionInfo failed to load. "
                << std::endl;
  return -1;
}

int Uncompress::openLzFile(const CStdString& path, OFSTRUCT& openBuffer, WORD style) {
  CStdString lzPath = path;
  shortenLongPath(lzPath);
  std::string buffer = lzPath;
  return LZOpenFileA(&buffer[0], &openBuffer, style);
}

int Uncompress::GetUncompressedName(const CStdString& source, char* name) {
  switch (GetCompressionType(source)) {
    case FILE_COMPRESSION_NONE:
    case FILE_COMPRESSION_WINLZA: {
      std::string buffer = source;
      return GetExpandedNameA(&buffer[0], name);
    }
    case FILE_COMPRESSION_MSZIP:
      return StoredMsZipName(source, name);
    default:
      return LZERROR_BADVALUE;
  }
}

bool Uncompress::UncompressFile(const PathObject& source, const PathObject& destination,
                                PathObject& finalPath, bool onlyIfNewer) {
  const CStdString sourcePath = source.GetFullPath();
  if (!FileOp::Exists(source)) {
    GetDebugLog() << "Uncompress::UncompressFile: Could not open file " << sourcePath << "."
                  << std::endl;
    return false;
  }
  if (!LoadSetupApi()) return false;
  auto decompress = SetupApiFunction<DecompressFunction>("SetupDecompressOrCopyFileA");

  PathObject target = destination;
  char expanded[MAX_PATH] = {};
  if (GetUncompressedName(sourcePath, expanded) == 1) {
    const CStdString expandedName = PathObject(CStdString(expanded)).GetFileName();
    CStdString name = expandedName;
    if (OSInfo().Is9x()) {
      const CStdString sourceName = source.GetFileName();
      const int sourceDot = sourceName.ReverseFind('.');
      const int expandedDot = expandedName.ReverseFind('.');
      name = (sourceDot >= 0 ? sourceName.Left(sourceDot) : sourceName) +
             (expandedDot >= 0 ? expandedName.Mid(expandedDot) : CStdString());
    }
    // compress.exe stores the last character upper-cased; a lower-case name gets it back.
    if (name.size() >= 2 && name[name.size() - 2] >= 'a' && name[name.size() - 2] <= 'z')
      name.back() = LowerAscii(name.back());
    target.SetFileName(name);
  } else {
    GetDebugLog() << "Uncompress::UncompressFile: Could not get the uncompressed "
                  << "name of the file " << source.GetFileName() << "." << std::endl;
  }

  OFSTRUCT openBuffer{};
  const int sourceHandle = openLzFile(sourcePath, openBuffer, OF_READ);
  if (sourceHandle < 0) {
    GetDebugLog() << "Uncompress::UncompressFile: Could not open file " << sourcePath << "."
                  << std::endl;
    return false;
  }
  // The working file takes a name no file had before, beside the destination: neither the
  // source, nor the destination before the only-if-newer rule has seen it, nor a neighbour of
  // the same name is ever written or removed on the way.
  const PathObject working = get_temp_name(target);
  if (!working.HasFileName()) {
    LZClose(sourceHandle);
    GetDebugLog() << "Uncompress::UncompressFile: could not uncompress file " << sourcePath << "."
                  << std::endl;
    return false;
  }
  const CStdString workingPath = working.GetFullPath();
  bool expandedOk = false;
  const int type = GetCompressionType(source);
  if (type == FILE_COMPRESSION_NONE || type == FILE_COMPRESSION_WINLZA) {
    OFSTRUCT workingBuffer{};
    const int workingHandle = openLzFile(workingPath, workingBuffer, OF_CREATE);
    if (workingHandle >= 0) {
      expandedOk = LZCopy(sourceHandle, workingHandle) >= 0;
      LZClose(workingHandle);
    }
  } else if (type == FILE_COMPRESSION_MSZIP && decompress) {
    // The destination stays until the only-if-newer rule has seen it.
    UINT compression = static_cast<UINT>(type);
    expandedOk = decompress(sourcePath.c_str(), workingPath.c_str(), &compression) == NO_ERROR;
  }
  LZClose(sourceHandle);
  if (!expandedOk) {
    GetDebugLog() << "Uncompress::UncompressFile: could not uncompress file " << sourcePath << "."
                  << std::endl;
    removeWorkingFile(working);
    return false;
  }

  bool result = true;
  const bool keepDestination = onlyIfNewer && FileOp::Exists(target) &&
                               (FileOp::CompareVersion(working, target) == -1 ||
                                (FileOp::CompareVersion(working, target) == 0 &&
                                 FileOp::IsNewerTime(working, target) == -1));
  if (!keepDestination) {
    // Moved into place in one step; a destination in use takes the copy's ways round it.
    const CStdString targetPath = target.GetFullPath();
    if (MoveFileExA(workingPath.c_str(), targetPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      finalPath = target;
      return true;
    }
    if (FileOp::Copy(working, target, FileOp::kSharingViolationInUse)) {
      finalPath = target;
    } else {
      GetDebugLog() << "Uncompress::UncompressFile: could not copy file " << sourcePath << "."
                    << std::endl;
      result = false;
    }
  }
  removeWorkingFile(working);
  return result;
}
