// The version API over the version resource a file keeps in its own bytes (the layout is in
// winsim/Versions.h).
#include "winsim/Versions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "machine/FileState.h"
#include "windows.h"
#include "winsim/Paths.h"
#include "winsim/Text.h"

using namespace winsim::files;
using winsim::PathUse;
using winsim::TakeInjectedFailure;

namespace {

// The root key with its NUL: what a scan of the file looks for.
const char kRootKey[] = "VS_VERSION_INFO";
// sizeof counts the NUL, so this is 16 and the scan does not match a longer word that merely
// begins with the key.
constexpr size_t kRootKeySize = sizeof kRootKey;
// Thirteen DWORDs of four bytes, the ones BuildBlock lists.
constexpr size_t kFixedInfoSize = 52;

// Rounds up to a multiple of four: 19 becomes 20, and 20 stays.
size_t Align4(size_t offset) {
  return (offset + 3) & ~static_cast<size_t>(3);
}

unsigned ReadWord(const unsigned char* p) {
  return p[0] | (p[1] << 8);
}

// Each byte is widened before its shift, since a top byte of 0x80 or more shifted by 24 would not
// fit an int.
DWORD ReadDword(const unsigned char* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
         (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

// One node of a block; offsets count from the start of the block.
struct Node {
  // Just past the node's last byte; the padding before the next sibling is not counted.
  size_t end = 0;
  std::string key;
  size_t value = 0;
  size_t valueLength = 0;
  // Where the first child would start; equal to end when the node has none.
  size_t children = 0;
};

// The node at offset, which must lie within [offset, limit); false when it is malformed.
bool ReadNode(const unsigned char* block, size_t offset, size_t limit, Node* node) {
  // A node opens with two words, its whole length and its value's length, and the key follows at
  // offset 4.
  if (offset + 4 > limit) return false;
  const size_t length = ReadWord(block + offset);
  const size_t valueLength = ReadWord(block + offset + 2);
  // Five bytes is the least a node can have: the two words and the NUL of an empty key.
  if (length < 5 || offset + length > limit) return false;
  node->end = offset + length;
  const unsigned char* key = block + offset + 4;
  // The search for the NUL stops at the node's own end, so an unterminated key cannot run into the
  // bytes behind it.
  const void* nul = std::memchr(key, 0, node->end - offset - 4);
  if (!nul) return false;
  node->key.assign(reinterpret_cast<const char*>(key),
                   static_cast<size_t>(static_cast<const unsigned char*>(nul) - key));
  // The value starts on the next multiple of four: for "StringFileInfo" at offset 0, 4 + 14 + 1 =
  // 19 gives 20. A node that ends right after its key has no padding, hence the clamp to its end.
  node->value = std::min(Align4(offset + 4 + node->key.size() + 1), node->end);
  if (node->value + valueLength > node->end) return false;
  node->valueLength = valueLength;
  node->children = std::min(Align4(node->value + valueLength), node->end);
  return true;
}

bool SameKey(const std::string& a, const std::string& b) {
  return winsim::SameNameNoCase(a, b);
}

// The length of a version block at data when one starts there, else 0.
size_t BlockLengthAt(const unsigned char* data, size_t available) {
  Node root;
  // The length is a 16-bit word, so bytes beyond 0xFFFF cannot belong to the block. A block cut
  // off by the end of the file is refused.
  if (!ReadNode(data, 0, std::min<size_t>(available, 0xFFFF), &root)) return 0;
  // The key may also occur as plain text, in a program that reads versions for instance, so the
  // value's size and the signature must fit too.
  if (root.key != kRootKey || root.valueLength != kFixedInfoSize) return 0;
  if (ReadDword(data + root.value) != VS_FFI_SIGNATURE) return 0;
  return root.end;
}

// Offset and length of the first version block in the bytes; false when there is none.
bool FindBlock(const std::string& bytes, size_t* offset, size_t* length) {
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::string key(kRootKey, kRootKeySize);
  // The key sits four bytes into its block, so a hit at 0x104 means a block at 0x100. After a
  // false hit the search resumes one byte further on.
  for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1)) {
    // With fewer than four bytes before the key there is no room for the header, and at - 4 would
    // wrap around.
    if (at < 4) continue;
    if (size_t found = BlockLengthAt(data + at - 4, bytes.size() - (at - 4))) {
      *offset = at - 4;
      *length = found;
      return true;
    }
  }
  return false;
}

bool ReadHostFile(const std::string& host, std::string* bytes) {
  std::ifstream in(host, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The version block of a file; false with the last error set when the file or block is missing.
bool LoadBlock(LPCSTR fileName, std::string* block) {
  Target target;
  struct stat st {};
  if (!Resolve(fileName, &target, PathUse::kRead) || !StatTarget(target, &st)) return false;
  std::string bytes;
  // A directory gets the same error as a file that cannot be read.
  if (S_ISDIR(st.st_mode) || !ReadHostFile(target.host, &bytes)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  size_t offset = 0;
  size_t length = 0;
  if (!FindBlock(bytes, &offset, &length)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  *block = bytes.substr(offset, length);
  return true;
}

// Builds a block in one growing string. BeginNode returns the node's start, its children are
// written next, and EndNode with that start closes it, so inner nodes must be closed before outer
// ones. Starts are offsets because the string may move as it grows.
class BlockWriter {
 public:
  size_t BeginNode(const std::string& key, const std::string& value) {
    // Padding before a node falls outside it and counts towards the parent's length, which is why
    // readers align a child's end to find the next one.
    Pad();
    const size_t start = bytes_.size();
    bytes_.append(4, '\0');
    // The value's length is known now; the node's own length stays zero until EndNode.
    PutWord(start + 2, value.size());
    bytes_ += key;
    bytes_.push_back('\0');
    Pad();
    bytes_ += value;
    return start;
  }
  void EndNode(size_t start) { PutWord(start, bytes_.size() - start); }
  const std::string& Bytes() const { return bytes_; }

  static void AppendDword(std::string* out, DWORD value) {
    for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<char>(value >> shift));
  }

 private:
  void Pad() {
    while (bytes_.size() % 4) bytes_.push_back('\0');
  }
  // Keeps only the low 16 bits; WriteVersionResource refuses blocks above 0xFFFF, so no length it
  // stores has been cut.
  void PutWord(size_t at, size_t value) {
    bytes_[at] = static_cast<char>(value & 0xFF);
    bytes_[at + 1] = static_cast<char>((value >> 8) & 0xFF);
  }

  std::string bytes_;
};

// Version 5.1.2600.0 becomes 0x00050001 here and 0x0A280000 in VersionLow.
DWORD VersionHigh(const std::array<unsigned short, 4>& v) {
  return (static_cast<DWORD>(v[0]) << 16) | v[1];
}
DWORD VersionLow(const std::array<unsigned short, 4>& v) {
  return (static_cast<DWORD>(v[2]) << 16) | v[3];
}

// The root holds the fixed info as its value. Below it come StringFileInfo, with one table per
// translation and the same strings in each, and VarFileInfo, with the list of translations.
std::string BuildBlock(const winsim::VersionFields& fields) {
  std::string fixed;
  const DWORD values[13] = {VS_FFI_SIGNATURE,
                            VS_FFI_STRUCVERSION,
                            VersionHigh(fields.fileVersion),
                            VersionLow(fields.fileVersion),
                            VersionHigh(fields.productVersion),
                            VersionLow(fields.productVersion),
                            VS_FFI_FILEFLAGSMASK,
                            0,
                            VOS_NT_WINDOWS32,
                            VFT_UNKNOWN,
                            0,
                            0,
                            0};
  for (DWORD value : values) BlockWriter::AppendDword(&fixed, value);

  BlockWriter writer;
  const size_t root = writer.BeginNode(kRootKey, fixed);
  // A table is named after a translation, so strings without any translation are left out.
  if (!fields.translations.empty() && !fields.strings.empty()) {
    const size_t stringInfo = writer.BeginNode("StringFileInfo", "");
    for (const auto& translation : fields.translations) {
      char key[16];
      // Language, then code page, in hexadecimal: 0x0409 and 1252 give "040904e4".
      std::snprintf(key, sizeof key, "%04x%04x", translation.first, translation.second);
      const size_t table = writer.BeginNode(key, "");
      // The NUL is part of the value and of its length, so VerQueryValueA can point callers
      // straight at a terminated text.
      for (const auto& text : fields.strings)
        writer.EndNode(writer.BeginNode(text.first, text.second + '\0'));
      writer.EndNode(table);
    }
    writer.EndNode(stringInfo);
  }
  if (!fields.translations.empty()) {
    const size_t varInfo = writer.BeginNode("VarFileInfo", "");
    std::string pairs;
    // The language goes into the low word and so comes first in the bytes: 0x0409 with 0x04E4 is
    // stored as 09 04 E4 04.
    for (const auto& translation : fields.translations)
      BlockWriter::AppendDword(&pairs,
                               static_cast<DWORD>(MAKELONG(translation.first, translation.second)));
    writer.EndNode(writer.BeginNode("Translation", pairs));
    writer.EndNode(varInfo);
  }
  writer.EndNode(root);
  return writer.Bytes();
}

}  // namespace

namespace winsim {

// Replaces every version block in the file with a single new one at the end. A path that starts
// with '/' is taken as a host path; others go through HostPath.
bool WriteVersionResource(const std::string& path, const VersionFields& fields) {
  const std::string host =
      !path.empty() && path[0] == '/' ? path : HostPath(path, nullptr, PathUse::kWrite);
  if (host.empty()) return false;
  const std::string block = BuildBlock(fields);
  if (block.size() > 0xFFFF) return false;
  std::string bytes;
  struct stat st {};
  const bool exists = stat(host.c_str(), &st) == 0;
  // An existing file that cannot be read stops the write; otherwise its contents would be replaced
  // by the block alone.
  if (exists && !ReadHostFile(host, &bytes)) return false;
  std::error_code ignored;
  // A failure here needs no check: the temporary file then cannot be opened and the flush below
  // reports it.
  std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ignored);
  // Old blocks go first because FindBlock returns the earliest one, which would hide the block
  // appended at the end.
  size_t offset = 0;
  size_t length = 0;
  while (FindBlock(bytes, &offset, &length)) bytes.erase(offset, length);
  bytes += block;
  // A new file replaces the old one: a library that is loaded keeps the bytes it mapped.
  const std::string temp = host + ".version-tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushed before the rename, so that a full disk leaves the old file in place.
    if (!out.flush()) {
      out.close();
      unlink(temp.c_str());
      return false;
    }
  }
  // The rename brings the temporary file's mode along, so the old file's permissions are copied to
  // it first.
  if (exists) chmod(temp.c_str(), st.st_mode & 07777);
  if (rename(temp.c_str(), host.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  ForgetCachedEntry(host);
  return true;
}

}  // namespace winsim

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  if (TakeInjectedFailure("GetFileVersionInfoSizeA")) return 0;
  std::string block;
  if (!LoadBlock(lptstrFilename, &block)) return 0;
  return static_cast<DWORD>(block.size());
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD /*dwHandle*/, DWORD dwLen,
                                LPVOID lpData) {
  if (TakeInjectedFailure("GetFileVersionInfoA")) return FALSE;
  if (!lpData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string block;
  if (!LoadBlock(lptstrFilename, &block)) return FALSE;
  // Like Windows, a short buffer gets the beginning of the block; its root length is cut to
  // match so that VerQueryValueA stays inside the buffer.
  const size_t copied = std::min<size_t>(dwLen, block.size());
  std::memcpy(lpData, block.data(), copied);
  // A 200-byte block in a 100-byte buffer gets the root length 100. Below 72 bytes the fixed info
  // no longer fits (it lies at 20 to 72), and VerQueryValueA then fails. A buffer of one byte has
  // no room for the length word.
  if (copied < block.size() && copied >= 2) {
    unsigned char* data = static_cast<unsigned char*>(lpData);
    data[0] = static_cast<unsigned char>(copied & 0xFF);
    data[1] = static_cast<unsigned char>((copied >> 8) & 0xFF);
  }
  return TRUE;
}

// Walks down from the root, one name of the path per level, without regard to case. The result
// points into the caller's block and lives only as long as that does.
BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (puLen) *puLen = 0;
  if (!pBlock || !lpSubBlock || !lplpBuffer) return FALSE;
  const unsigned char* block = static_cast<const unsigned char*>(pBlock);
  Node node;
  // The block's own length word is the only limit there is, so the caller's buffer must really
  // hold that many bytes.
  if (!ReadNode(block, 0, ReadWord(block), &node)) return FALSE;
  const std::string path = lpSubBlock;
  size_t at = 0;
  while (at < path.size()) {
    size_t next = path.find('\\', at);
    if (next == std::string::npos) next = path.size();
    const std::string name = path.substr(at, next - at);
    at = next + 1;
    // Empty parts are skipped, so a path of a lone backslash stays at the root and yields the
    // fixed info.
    if (name.empty()) continue;
    bool found = false;
    Node child;
    // After the last child the aligned offset may lie past node.end, which ends the loop just the
    // same.
    for (size_t offset = node.children; offset < node.end; offset = Align4(child.end)) {
      // A malformed child gives no length to step over, so its later siblings cannot be reached.
      if (!ReadNode(block, offset, node.end, &child)) break;
      if (SameKey(child.key, name)) {
        found = true;
        break;
      }
    }
    if (!found) return FALSE;
    node = child;
  }
  *lplpBuffer = const_cast<unsigned char*>(block + node.value);
  if (puLen) *puLen = static_cast<UINT>(node.valueLength);
  return TRUE;
}
