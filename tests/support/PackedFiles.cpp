#include "PackedFiles.h"

#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "MachineFixture.h"

namespace winsim::testing {
namespace {

void PutWord(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void PutDword(std::string& out, unsigned long value) {
  PutWord(out, static_cast<unsigned>(value & 0xFFFF));
  PutWord(out, static_cast<unsigned>((value >> 16) & 0xFFFF));
}

std::string SzddHeader(size_t length, char missing) {
  std::string out = "SZDD\x88\xF0\x27\x33";
  out.push_back('A');
  out.push_back(missing);
  PutDword(out, length);
  return out;
}

std::string RawDeflate(const std::string& block) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&stream, block.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
  stream.avail_in = static_cast<uInt>(block.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

}  // namespace

std::string SzddFile(const std::string& content, char missing) {
  std::string out = SzddHeader(content.size(), missing);
  for (size_t at = 0; at < content.size(); at += 8) {
    out.push_back(static_cast<char>(0xFF));  // eight literals follow
    out += content.substr(at, 8);
  }
  return out;
}

std::string SzddWithMatch() {
  // The window starts at 4096 - 16; the match copies six bytes from there.
  return SzddHeader(9, 'T') + std::string(
                                  "\x07"
                                  "ABC\xF0\xF3",
                                  6);
}

std::string MsZipCabinet(const std::string& storedName, const std::string& content) {
  constexpr size_t kBlock = 32768;
  std::string blocks;
  unsigned blockCount = 0;
  for (size_t at = 0; at < content.size() || blockCount == 0; at += kBlock) {
    const std::string block = content.substr(at, kBlock);
    const std::string packed = "CK" + RawDeflate(block);
    PutDword(blocks, 0);  // no checksum
    PutWord(blocks, static_cast<unsigned>(packed.size()));
    PutWord(blocks, static_cast<unsigned>(block.size()));
    blocks += packed;
    ++blockCount;
    if (content.empty()) break;
  }
  const size_t headerSize = 36, folderSize = 8, fileSize = 16 + storedName.size() + 1;
  const size_t dataStart = headerSize + folderSize + fileSize;
  std::string out = "MSCF";
  PutDword(out, 0);
  PutDword(out, dataStart + blocks.size());
  PutDword(out, 0);
  PutDword(out, headerSize + folderSize);  // first file entry
  PutDword(out, 0);
  out.push_back(3);  // version 1.3
  out.push_back(1);
  PutWord(out, 1);  // folders
  PutWord(out, 1);  // files
  PutWord(out, 0);  // flags
  PutWord(out, 0);  // set id
  PutWord(out, 0);  // cabinet number
  PutDword(out, dataStart);
  PutWord(out, blockCount);
  PutWord(out, 1);  // MSZIP
  PutDword(out, content.size());
  PutDword(out, 0);      // offset in the folder
  PutWord(out, 0);       // folder
  PutWord(out, 0x3231);  // 17 January 2004
  PutWord(out, 0x6000);  // 12:00
  PutWord(out, 0x20);    // archive
  out += storedName;
  out.push_back('\0');
  return out + blocks;
}

std::string ZipArchive(const std::vector<ZipEntry>& entries) {
  char path[] = "/tmp/winsim-zip-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp");
  close(fd);
  zipFile zip = zipOpen64(path, APPEND_STATUS_CREATE);
  if (!zip) throw std::runtime_error("zipOpen64");
  for (const ZipEntry& entry : entries) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = entry.year;
    info.tmz_date.tm_mon = entry.month;
    info.tmz_date.tm_mday = entry.day;
    info.tmz_date.tm_hour = entry.hour;
    info.tmz_date.tm_min = entry.minute;
    info.tmz_date.tm_sec = entry.second;
    if (zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) != ZIP_OK ||
        zipWriteInFileInZip(zip, entry.content.data(),
                            static_cast<unsigned>(entry.content.size())) != ZIP_OK ||
        zipCloseFileInZip(zip) != ZIP_OK)
      throw std::runtime_error("zip entry " + entry.name);
  }
  zipClose(zip, nullptr);
  const std::string bytes = ReadHostFile(path);
  unlink(path);
  return bytes;
}

}  // namespace winsim::testing
