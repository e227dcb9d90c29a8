// fopen with Windows paths and Windows text mode.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "wincrt.h"
#include "winsim/Paths.h"

#undef fopen

namespace {

// A text-mode stream over a binary host stream: "\r\n" reads as "\n", "\n" writes as "\r\n".
struct TextStream {
  FILE* file;
};

ssize_t TextRead(void* cookie, char* buffer, size_t size) {
  FILE* file = static_cast<TextStream*>(cookie)->file;
  size_t produced = 0;
  while (produced < size) {
    int c = std::fgetc(file);
    if (c == EOF) break;
    if (c == '\r') {
      int next = std::fgetc(file);
      if (next == '\n') {
        c = '\n';
      } else if (next != EOF) {
        std::ungetc(next, file);
      }
    }
    buffer[produced++] = static_cast<char>(c);
    if (c == '\n') break;  // hand lines over as they come
  }
  if (produced == 0 && std::ferror(file)) return -1;
  return static_cast<ssize_t>(produced);
}

ssize_t TextWrite(void* cookie, const char* buffer, size_t size) {
  FILE* file = static_cast<TextStream*>(cookie)->file;
  for (size_t i = 0; i < size; ++i) {
    if (buffer[i] == '\n' && std::fputc('\r', file) == EOF) return -1;
    if (std::fputc(buffer[i], file) == EOF) return -1;
  }
  return static_cast<ssize_t>(size);
}

int TextSeek(void* cookie, off64_t* offset, int whence) {
  FILE* file = static_cast<TextStream*>(cookie)->file;
  if (fseeko(file, *offset, whence) != 0) return -1;
  *offset = ftello(file);
  return 0;
}

int TextClose(void* cookie) {
  TextStream* stream = static_cast<TextStream*>(cookie);
  int result = std::fclose(stream->file);
  delete stream;
  return result;
}

}  // namespace

FILE* WinCrtOpen(const char* path, const char* mode) {
  if (!path || !mode || !*path) {
    errno = EINVAL;
    return nullptr;
  }
  bool binary = false;
  std::string hostMode;
  for (const char* m = mode; *m; ++m) {
    if (*m == 'b') binary = true;
    if (*m == 'r' || *m == 'w' || *m == 'a' || *m == '+') hostMode.push_back(*m);
  }
  if (hostMode.empty()) {
    errno = EINVAL;
    return nullptr;
  }
  const std::string host = winsim::HostPath(path);
  if (host.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  FILE* file = std::fopen(host.c_str(), (hostMode + "b").c_str());
  if (!file || binary) return file;
  TextStream* stream = new TextStream{file};
  cookie_io_functions_t functions{TextRead, TextWrite, TextSeek, TextClose};
  FILE* text = fopencookie(stream, hostMode.c_str(), functions);
  if (!text) {
    std::fclose(file);
    delete stream;
  }
  return text;
}
