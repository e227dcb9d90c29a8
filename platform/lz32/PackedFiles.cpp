// libmspack's mspack_system over the platform's fopen (Windows paths on the machine).
#include "lz32/PackedFiles.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "wincrt.h"

namespace winsim {
namespace {

struct PackedFile {
  FILE* stream = nullptr;
  bool owned = false;
};

mspack_file* Open(mspack_system* /*self*/, const char* filename, int mode) {
  const PackedFileName* name = reinterpret_cast<const PackedFileName*>(filename);
  PackedFile* file = new PackedFile();
  if (name->stream) {
    file->stream = name->stream;
    return reinterpret_cast<mspack_file*>(file);
  }
  const char* crtMode = nullptr;
  switch (mode) {
    case MSPACK_SYS_OPEN_READ:
      crtMode = "rb";
      break;
    case MSPACK_SYS_OPEN_WRITE:
      crtMode = "wb";
      break;
    case MSPACK_SYS_OPEN_UPDATE:
      crtMode = "r+b";
      break;
    case MSPACK_SYS_OPEN_APPEND:
      crtMode = "ab";
      break;
    default:
      delete file;
      return nullptr;
  }
  file->stream = fopen(name->path.c_str(), crtMode);
  if (!file->stream) {
    delete file;
    return nullptr;
  }
  file->owned = true;
  return reinterpret_cast<mspack_file*>(file);
}

void Close(mspack_file* handle) {
  PackedFile* file = reinterpret_cast<PackedFile*>(handle);
  if (!file) return;
  if (file->owned) fclose(file->stream);
  delete file;
}

int Read(mspack_file* handle, void* buffer, int bytes) {
  PackedFile* file = reinterpret_cast<PackedFile*>(handle);
  if (!file || bytes < 0) return -1;
  const size_t got = fread(buffer, 1, static_cast<size_t>(bytes), file->stream);
  if (got == 0 && ferror(file->stream)) return -1;
  return static_cast<int>(got);
}

int Write(mspack_file* handle, void* buffer, int bytes) {
  PackedFile* file = reinterpret_cast<PackedFile*>(handle);
  if (!file || bytes < 0) return -1;
  const size_t put = fwrite(buffer, 1, static_cast<size_t>(bytes), file->stream);
  return put == static_cast<size_t>(bytes) ? bytes : -1;
}

int Seek(mspack_file* handle, off_t offset, int mode) {
  PackedFile* file = reinterpret_cast<PackedFile*>(handle);
  if (!file) return -1;
  int whence = SEEK_SET;
  if (mode == MSPACK_SYS_SEEK_CUR) whence = SEEK_CUR;
  if (mode == MSPACK_SYS_SEEK_END) whence = SEEK_END;
  return fseeko(file->stream, offset, whence) == 0 ? 0 : -1;
}

off_t Tell(mspack_file* handle) {
  PackedFile* file = reinterpret_cast<PackedFile*>(handle);
  return file ? ftello(file->stream) : -1;
}

// Warnings about damaged input stay quiet: the caller's result tells the failure.
void Message(mspack_file* /*file*/, const char* /*format*/, ...) {}

void* Alloc(mspack_system* /*self*/, size_t bytes) {
  return std::malloc(bytes);
}

void Free(void* memory) {
  std::free(memory);
}

void Copy(void* source, void* destination, size_t bytes) {
  std::memmove(destination, source, bytes);
}

}  // namespace

mspack_system* PackedFileSystem() {
  static mspack_system system{&Open,    &Close, &Read, &Write, &Seek,  &Tell,
                              &Message, &Alloc, &Free, &Copy,  nullptr};
  return &system;
}

PackedKind PackedKindOf(const std::string& windowsPath) {
  FILE* stream = fopen(windowsPath.c_str(), "rb");
  if (!stream) return PackedKind::kNone;
  unsigned char head[8] = {};
  const size_t got = fread(head, 1, sizeof head, stream);
  fclose(stream);
  static const unsigned char kSzdd[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
  if (got == sizeof head && std::memcmp(head, kSzdd, sizeof kSzdd) == 0) return PackedKind::kSzdd;
  if (got >= 4 && std::memcmp(head, "MSCF", 4) == 0) return PackedKind::kCabinet;
  return PackedKind::kNone;
}

}  // namespace winsim
