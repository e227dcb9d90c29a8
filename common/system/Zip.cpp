#include "Zip.h"

#include <windows.h>

#include <memory>
#include <new>

#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/StringTokenizer.h"
#include "wincrt.h"

namespace {

constexpr unsigned kCopyBufferSize = 16384;
constexpr uLong kNameBufferSize = MAX_PATH;

// The archive is read through the run-time library, so that it is a Windows path on the
// machine like every other file.
voidpf ZCALLBACK OpenArchive(voidpf /*opaque*/, const void* filename, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  return fopen(static_cast<const char*>(filename), "rb");
}

uLong ZCALLBACK ReadArchive(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size) {
  return static_cast<uLong>(fread(buffer, 1, size, static_cast<FILE*>(stream)));
}

uLong ZCALLBACK WriteArchive(voidpf /*opaque*/, voidpf /*stream*/, const void* /*buffer*/,
                             uLong /*size*/) {
  return 0;
}

ZPOS64_T ZCALLBACK TellArchive(voidpf /*opaque*/, voidpf stream) {
  const off_t position = ftello(static_cast<FILE*>(stream));
  return position < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(position);
}

long ZCALLBACK SeekArchive(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
  int whence = SEEK_SET;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) whence = SEEK_CUR;
  if (origin == ZLIB_FILEFUNC_SEEK_END) whence = SEEK_END;
  return fseeko(static_cast<FILE*>(stream), static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

int ZCALLBACK CloseArchive(voidpf /*opaque*/, voidpf stream) {
  return fclose(static_cast<FILE*>(stream));
}

int ZCALLBACK ArchiveError(voidpf /*opaque*/, voidpf stream) {
  return ferror(static_cast<FILE*>(stream));
}

// A component of dots alone (Windows drops trailing dots and blanks) climbs when it holds two.
bool ClimbsUp(const CStdString& component) {
  int dots = 0;
  for (char c : component) {
    if (c == '.')
      ++dots;
    else if (c != ' ')
      return false;
  }
  return dots >= 2;
}

// The entry name (with "\" between levels) stays below the folder it is joined to.
bool StaysInside(const CStdString& name) {
  if (!name.empty() && name[0] == '\\') return false;
  if (name.Find(':') >= 0) return false;
  StringTokenizer components(name, '\\');
  for (CStdString component; components.NextToken(component);)
    if (ClimbsUp(component)) return false;
  return true;
}

// An archive of no entries is its end record alone, at offset 0, where minizip does not look for
// it: it is read here.
bool IsEmptyArchive(const CStdString& zipPath) {
  FILE* file = fopen(zipPath.c_str(), "rb");
  if (!file) return false;
  unsigned char end[22];
  const size_t got = fread(end, 1, sizeof end, file);
  fclose(file);
  return got == sizeof end && end[0] == 'P' && end[1] == 'K' && end[2] == 5 && end[3] == 6 &&
         end[10] == 0 && end[11] == 0;
}

}  // namespace

bool zip_extract_file(unzFile archive, const tm_unz& date, const CStdString& target, char* buffer) {
  SYSTEMTIME systemTime{};
  systemTime.wYear = static_cast<WORD>(date.tm_year);
  systemTime.wMonth = static_cast<WORD>(date.tm_mon + 1);
  systemTime.wDay = static_cast<WORD>(date.tm_mday);
  systemTime.wHour = static_cast<WORD>(date.tm_hour);
  systemTime.wMinute = static_cast<WORD>(date.tm_min);
  systemTime.wSecond = static_cast<WORD>(date.tm_sec);
  FILETIME fileTime{};
  const bool haveTime = SystemTimeToFileTime(&systemTime, &fileTime) != FALSE;
  if (!haveTime)
    GetDebugLog() << "zip_extract_file: unable to call SystemTimeToFileTime for " << target
                  << "(Error: " << GetLastError() << ")" << std::endl;

  if (unzOpenCurrentFile(archive) != UNZ_OK) return false;
  FileOp::DirExists(PathObject(target), true);
  bool result = true;
  if (FILE* file = fopen(target.c_str(), "wb")) {
    for (;;) {
      const int got = unzReadCurrentFile(archive, buffer, kCopyBufferSize);
      if (got < 0) result = false;
      if (got <= 0) break;
      if (fwrite(buffer, 1, static_cast<size_t>(got), file) != static_cast<size_t>(got)) break;
    }
    fclose(file);
    // Set once the file is closed, on either family: the last write would move them again.
    if (haveTime) {
      HANDLE handle =
          CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        if (!SetFileTime(handle, &fileTime, &fileTime, &fileTime))
          GetDebugLog() << "zip_extract_file: unable to call SetFileTime for " << target
                        << " (Error: " << GetLastError() << ")" << std::endl;
        CloseHandle(handle);
      }
    }
  }
  unzCloseCurrentFile(archive);
  return result;
}

bool ZipListContents(const CStdString& zipPath, int mode, const CStdString& destinationDirectory,
                     std::vector<CStdString>* list) {
  if (zipPath.empty()) return false;
  const bool listing = (mode == kZipList || mode == kZipExtractAndList) && list;
  const bool extracting = mode == kZipExtract || mode == kZipExtractAndList;
  std::unique_ptr<char[]> buffer;
  if (extracting) {
    buffer.reset(new (std::nothrow) char[kCopyBufferSize]);
    if (!buffer) return false;
  }
  zlib_filefunc64_def files{&OpenArchive, &ReadArchive,  &WriteArchive, &TellArchive,
                            &SeekArchive, &CloseArchive, &ArchiveError, nullptr};
  unzFile archive = unzOpen2_64(zipPath.c_str(), &files);
  if (!archive && IsEmptyArchive(zipPath)) {
    if (listing) list->clear();
    return true;
  }
  if (!archive) {
    GetDebugLog() << "ZipListContents: could not open zip file " << zipPath << std::endl;
    return false;
  }
  if (listing) list->clear();
  for (int step = unzGoToFirstFile(archive); step == UNZ_OK; step = unzGoToNextFile(archive)) {
    unz_file_info64 info{};
    char name[kNameBufferSize];
    // minizip leaves a name that fills the buffer without its terminator.
    if (unzGetCurrentFileInfo64(archive, &info, name, kNameBufferSize - 1, nullptr, 0, nullptr,
                                0) != UNZ_OK)
      continue;
    name[kNameBufferSize - 1] = '\0';
    CStdString entry(name);
    entry.Replace('/', '\\');
    if (!StaysInside(entry)) {
      GetDebugLog() << "ZipListContents: skipped entry " << entry << " of " << zipPath
                    << ": it leads outside the destination" << std::endl;
      continue;
    }
    if (listing) list->push_back(entry);
    if (extracting) {
      const CStdString target =
          destinationDirectory.empty() ? entry : destinationDirectory + "\\" + entry;
      zip_extract_file(archive, info.tmu_date, target, buffer.get());
    }
  }
  unzClose(archive);
  return true;
}

bool ZipExtractFiles(const CStdString& zipPath, const PathObject& destination) {
  return ZipListContents(zipPath, kZipExtract, destination.GetDirectory(), nullptr);
}

bool ZipListFiles(const CStdString& zipPath, std::vector<CStdString>& list) {
  return ZipListContents(zipPath, kZipList, CStdString(), &list);
}

bool ZipExtractAndListFiles(const CStdString& zipPath, const PathObject& destination,
                            std::vector<CStdString>& list) {
  return ZipListContents(zipPath, kZipExtractAndList, destination.GetDirectory(), &list);
}
