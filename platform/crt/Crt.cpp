// fopen with Windows paths and Windows text mode.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "machine/FileState.h"
#include "wincrt.h"
#include "winsim/Paths.h"

#undef fopen

namespace {

// A stream over a host file. In text mode "\r\n" reads as "\n" and "\n" writes as "\r\n". A
// write that finds the disk full fails as the Windows run-time library's does: errno ENOSPC and
// the last error ERROR_DISK_FULL. It is journaled once: the library retries what is left of a
// buffer within one call (and again when the stream is closed), so nothing more is journaled for
// the stream until a write gets through.
struct CrtStream {
  int fd = -1;
  bool text = false;
  bool diskFull = false;  // journaled, and no write got through since
  std::string path;       // the full Windows path, for the journal
  // Text mode: bytes read from the file and not yet handed over.
  char raw[4096];
  size_t rawStart = 0;
  size_t rawEnd = 0;
};

ssize_t ReadSome(int fd, char* buffer, size_t size) {
  for (;;) {
    const ssize_t got = read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

ssize_t StreamRead(void* cookie, char* buffer, size_t size) {
  CrtStream* stream = static_cast<CrtStream*>(cookie);
  if (!stream->text) return ReadSome(stream->fd, buffer, size);
  size_t produced = 0;
  while (produced < size) {
    if (stream->rawStart == stream->rawEnd) {
      if (produced > 0) break;  // hand over what is there
      const ssize_t got = ReadSome(stream->fd, stream->raw, sizeof stream->raw);
      if (got <= 0) return got;
      stream->rawStart = 0;
      stream->rawEnd = static_cast<size_t>(got);
    }
    const char c = stream->raw[stream->rawStart];
    if (c == '\r' && stream->rawStart + 1 == stream->rawEnd) {
      // The byte after a "\r" decides what it is: keep it at the front and read on.
      stream->raw[0] = '\r';
      stream->rawStart = 0;
      const ssize_t got = ReadSome(stream->fd, stream->raw + 1, sizeof stream->raw - 1);
      if (got > 0) {
        stream->rawEnd = 1 + static_cast<size_t>(got);
        continue;
      }
      stream->rawEnd = got < 0 ? 1 : 0;
      if (got < 0) return produced > 0 ? static_cast<ssize_t>(produced) : -1;
      buffer[produced++] = '\r';
      continue;
    }
    if (c == '\r' && stream->raw[stream->rawStart + 1] == '\n') {
      buffer[produced++] = '\n';
      stream->rawStart += 2;
      continue;
    }
    buffer[produced++] = c;
    ++stream->rawStart;
  }
  return static_cast<ssize_t>(produced);
}

ssize_t StreamWrite(void* cookie, const char* buffer, size_t size) {
  CrtStream* stream = static_cast<CrtStream*>(cookie);
  bool ok = true;
  if (stream->text) {
    std::string expanded;
    expanded.reserve(size + size / 8);
    for (size_t i = 0; i < size; ++i) {
      if (buffer[i] == '\n') expanded.push_back('\r');
      expanded.push_back(buffer[i]);
    }
    ok = winsim::files::WriteAll(stream->fd, expanded.data(), expanded.size());
  } else {
    ok = winsim::files::WriteAll(stream->fd, buffer, size);
  }
  if (ok) {
    stream->diskFull = false;
    return static_cast<ssize_t>(size);
  }
  if (errno == ENOSPC || errno == EFBIG) {
    SetLastError(ERROR_DISK_FULL);
    // fwrite and fclose both write through the library's _write.
    if (!stream->diskFull) winsim::files::JournalDiskFull(FALSE, "_write", stream->path);
    stream->diskFull = true;
    errno = ENOSPC;
  }
  return -1;
}

int StreamSeek(void* cookie, off64_t* offset, int whence) {
  CrtStream* stream = static_cast<CrtStream*>(cookie);
  off64_t target = *offset;
  // Bytes read ahead are not yet read as far as the caller knows.
  if (whence == SEEK_CUR) target -= static_cast<off64_t>(stream->rawEnd - stream->rawStart);
  const off64_t position = lseek64(stream->fd, target, whence);
  if (position < 0) return -1;
  stream->rawStart = stream->rawEnd = 0;
  *offset = position;
  return 0;
}

int StreamClose(void* cookie) {
  CrtStream* stream = static_cast<CrtStream*>(cookie);
  const int result = close(stream->fd);
  delete stream;
  return result;
}

// As the library's fopen fails: errno, and the last error of the open it made.
FILE* Refuse(int error, DWORD lastError) {
  SetLastError(lastError);
  errno = error;
  return nullptr;
}

}  // namespace

FILE* WinCrtOpen(const char* path, const char* mode) {
  if (!path || !mode || !*path) return Refuse(EINVAL, ERROR_INVALID_PARAMETER);
  const char kind = *mode;
  const bool update = std::strchr(mode, '+') != nullptr;
  const bool binary = std::strchr(mode, 'b') != nullptr;
  int flags = O_CLOEXEC;
  switch (kind) {
    case 'r':
      flags |= update ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
    default:
      return Refuse(EINVAL, ERROR_INVALID_PARAMETER);
  }
  const std::string full = winsim::FullWindowsPath(path);
  winsim::HostTarget target;
  unsigned error = 0;
  const winsim::PathUse use =
      kind == 'r' && !update ? winsim::PathUse::kRead : winsim::PathUse::kWrite;
  if (!winsim::ResolveFullPath(full, use, &target, &error))
    return Refuse(error == ERROR_ACCESS_DENIED ? EACCES : ENOENT, error);
  // A read-only file, or one that another program keeps from being written, opens only to read.
  if (use == winsim::PathUse::kWrite && target.exists) {
    namespace files = winsim::files;
    if (const DWORD refusal = files::WriteRefusal(files::LookupRecord(files::StateKey(full))))
      return Refuse(EACCES, refusal);
  }
  const int fd = winsim::files::OpenResolved(target.host, target, flags, 0666);
  if (fd < 0) {
    // A link met where resolving saw none is refused as a link out is.
    const int openError = errno == ELOOP ? EACCES : errno;
    const DWORD lastError = winsim::files::ErrorFromErrno(openError, target.host);
    if (lastError == ERROR_DISK_FULL) {
      SetLastError(ERROR_DISK_FULL);
      winsim::files::JournalDiskFull(FALSE, "fopen", full);
      return Refuse(ENOSPC, ERROR_DISK_FULL);
    }
    // Windows refuses a folder as a file with EACCES, whatever the mode.
    return Refuse(openError == EISDIR ? EACCES : openError, lastError);
  }
  // A folder opens on the host only to be read (to be written, the open above refused it).
  struct stat st {};
  if (use == winsim::PathUse::kRead && (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
    close(fd);
    return Refuse(EACCES, ERROR_ACCESS_DENIED);
  }
  if (!target.exists && (flags & O_CREAT)) winsim::ForgetCachedEntry(target.host);
  CrtStream* stream = new CrtStream();
  stream->fd = fd;
  stream->text = !binary;
  stream->path = full;
  const char hostMode[] = {kind, update ? '+' : '\0', '\0'};
  cookie_io_functions_t functions{StreamRead, StreamWrite, StreamSeek, StreamClose};
  FILE* file = fopencookie(stream, hostMode, functions);
  if (!file) {
    close(fd);
    delete stream;
  }
  return file;
}
