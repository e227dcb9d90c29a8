#include "Zip.h"

#include <windows.h>

#include <memory>
#include <new>

#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "removal/FileRemoval.h"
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

bool IsFolderEntry(const CStdString& name) {
  return !name.empty() && name.back() == '\\';
}

bool MakeFolder(const CStdString& folder) {
  PathObject path;
  path.SetDirectory(folder);
  if (FileOp::DirExists(path, true)) return true;
  GetDebugLog() << "ZipListContents: could not create the folder " << folder
                << " (Error: " << GetLastError() << ")" << std::endl;
  return false;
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

  if (unzOpenCurrentFile(archive) != UNZ_OK) {
    GetDebugLog() << "zip_extract_file: could not open the entry for " << target << std::endl;
    return false;
  }
  // The entry is written under a name no file had before, beside the target, and takes the
  // target's name only once all of it is there: a short write leaves no partial file and an
  // older file of that name stays as it was.
  const PathObject targetPath(target);
  const PathObject working =
      FileOp::DirExists(targetPath, true) ? get_temp_name(targetPath) : PathObject();
  const CStdString workingPath = working.GetFullPath();
  bool written = false;
  DWORD writeError = ERROR_PATH_NOT_FOUND;
  int readResult = 0;
  if (working.HasFileName()) {
    if (FILE* file = fopen(workingPath.c_str(), "wb")) {
      written = true;
      while ((readResult = unzReadCurrentFile(archive, buffer, kCopyBufferSize)) > 0)
        if (fwrite(buffer, 1, static_cast<size_t>(readResult), file) !=
            static_cast<size_t>(readResult)) {
          written = false;
          break;
        }
      if (fclose(file) != 0) written = false;
      if (!written) writeError = GetLastError();
    } else {
      writeError = GetLastError();
    }
  }
  // Closing checks the entry's CRC once all of it was read.
  const int closeResult = unzCloseCurrentFile(archive);
  // A write that stopped early leaves the entry unread, which is no read error.
  const bool readOk = readResult >= 0 && closeResult == UNZ_OK;
  if (written && readOk &&
      !MoveFileExA(workingPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    written = false;
    writeError = GetLastError();
  }
  if (!written || !readOk) {
    if (working.HasFileName()) RemoveScratch(working);
    if (!readOk)
      GetDebugLog() << "zip_extract_file: could not read the entry for " << target
                    << " (Error: " << (readResult < 0 ? readResult : closeResult) << ")"
                    << std::endl;
    else
      GetDebugLog() << "zip_extract_file: could not write " << target << " (Error: " << writeError
                    << ")" << std::endl;
    return false;
  }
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
  return true;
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
  // Every entry is tried; the answer says whether each one was listed or written.
  bool complete = true;
  unz_global_info64 global{};
  int step = unzGetGlobalInfo64(archive, &global) == UNZ_OK && global.number_entry == 0
                 ? UNZ_END_OF_LIST_OF_FILE
                 : unzGoToFirstFile(archive);
  for (; step == UNZ_OK; step = unzGoToNextFile(archive)) {
    unz_file_info64 info{};
    char name[kNameBufferSize];
    if (unzGetCurrentFileInfo64(archive, &info, name, kNameBufferSize - 1, nullptr, 0, nullptr,
                                0) != UNZ_OK) {
      GetDebugLog() << "ZipListContents: could not read an entry of " << zipPath << std::endl;
      complete = false;
      continue;
    }
    // minizip cuts a longer name to the buffer: the cut name is another file's.
    name[kNameBufferSize - 1] = '\0';
    CStdString entry(name);
    entry.Replace('/', '\\');
    if (info.size_filename >= kNameBufferSize) {
      GetDebugLog() << "ZipListContents: skipped entry " << entry << "... of " << zipPath
                    << ": its name is too long" << std::endl;
      complete = false;
      continue;
    }
    if (!StaysInside(entry)) {
      GetDebugLog() << "ZipListContents: skipped entry " << entry << " of " << zipPath
                    << ": it leads outside the destination" << std::endl;
      complete = false;
      continue;
    }
    if (extracting) {
      const CStdString target =
          destinationDirectory.empty() ? entry : destinationDirectory + "\\" + entry;
      // A folder entry ("docs/") makes the folder; the files in it are entries of their own.
      const bool extracted = IsFolderEntry(entry)
                                 ? MakeFolder(target)
                                 : zip_extract_file(archive, info.tmu_date, target, buffer.get());
      if (!extracted) {
        complete = false;
        continue;
      }
    }
    if (listing) list->push_back(entry);
  }
  if (step != UNZ_END_OF_LIST_OF_FILE) {
    GetDebugLog() << "ZipListContents: the directory of " << zipPath
                  << " is damaged: its entries end early (Error: " << step << ")" << std::endl;
    complete = false;
  }
  unzClose(archive);
  return complete;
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
