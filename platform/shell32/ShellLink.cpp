// The shell-link object. Its link files are the simulated Windows' own format, little-endian:
//   "WSIMLINK", DWORD format version (1), then fields to the end of the file, each
//   WORD kind, WORD length, that many bytes:
//   1 target path, 2 arguments, 3 working directory, 4 description, 5 icon path (texts in the
//   ANSI code page, no NUL), 6 icon index (4 bytes, signed).
// Fields of other kinds are passed over; a field that runs past the end, a text longer than the
// object takes or a second field of one kind makes the file no link.
#include "shell32/ShellLink.h"

#include <atomic>
#include <cstring>
#include <string>

#include "wincrt.h"
#include "winsim/Failures.h"

const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

constexpr char kMagic[8] = {'W', 'S', 'I', 'M', 'L', 'I', 'N', 'K'};
constexpr DWORD kVersion = 1;

enum Field : WORD {
  kTarget = 1,
  kArguments = 2,
  kWorkingDirectory = 3,
  kDescription = 4,
  kIconPath = 5,
  kIconIndex = 6,
};

// Both limits leave room for a closing NUL: 1023 characters for arguments and description, 259 for
// the paths. SetText and Decode share them, so a text that can be set can be loaded again, and its
// length fits the WORD that Encode writes.
size_t Limit(WORD kind) {
  return kind == kArguments || kind == kDescription ? INFOTIPSIZE - 1 : MAX_PATH - 1;
}

struct LinkData {
  std::string texts[kIconPath + 1];
  int iconIndex = 0;
};

bool Injected(const char* function, HRESULT* result) {
  unsigned code = 0;
  if (!winsim::TakeFailure(function, &code)) return false;
  *result = static_cast<HRESULT>(code);
  return true;
}

// Converts in two passes, one to measure and one to fill. The length of -1 makes both include the
// closing NUL, which the resize cuts off: "ab" measures 3 and ends as 2 characters. A failed
// measurement gives an empty string.
std::string Narrow(LPCOLESTR wide) {
  const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, -1, &text[0], size, nullptr, nullptr);
  text.resize(static_cast<size_t>(size) - 1);
  return text;
}

// Cuts a text that is too long instead of failing: "notepad" into a buffer of 5 becomes "note"
// plus a NUL, still with S_OK.
HRESULT CopyOut(const std::string& text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return E_INVALIDARG;
  const size_t length = text.size() < static_cast<size_t>(size) - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return S_OK;
}

void PutWord(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void PutDword(std::string& out, DWORD value) {
  PutWord(out, value & 0xFFFF);
  PutWord(out, value >> 16);
}

// Where char is signed, a byte such as 0xFF would widen to -1 without the casts and spoil the
// upper bits. The caller must make sure that at + 1 lies inside the string.
unsigned WordAt(const std::string& in, size_t at) {
  return static_cast<unsigned char>(in[at]) | (static_cast<unsigned char>(in[at + 1]) << 8);
}

DWORD DwordAt(const std::string& in, size_t at) {
  return WordAt(in, at) | (static_cast<DWORD>(WordAt(in, at + 2)) << 16);
}

// Leaves out empty texts, which Decode gives back as empty anyway, but writes the icon index even
// when it is 0. A link with just the target "C:\a.exe" takes 12 header bytes, 4 + 8 for the target
// and 8 for the index: 32 in total.
std::string Encode(const LinkData& link) {
  std::string out(kMagic, sizeof kMagic);
  PutDword(out, kVersion);
  for (WORD kind = kTarget; kind <= kIconPath; ++kind) {
    const std::string& text = link.texts[kind];
    if (text.empty()) continue;
    PutWord(out, kind);
    PutWord(out, static_cast<unsigned>(text.size()));
    out += text;
  }
  PutWord(out, kIconIndex);
  PutWord(out, 4);
  PutDword(out, static_cast<DWORD>(link.iconIndex));
  return out;
}

// Fills a local LinkData and hands it over at the end, so a rejected file leaves the caller's link
// as it was.
bool Decode(const std::string& in, LinkData* link) {
  // The size test must come first, since the comparisons after it read the 12 header bytes. Those
  // 12 bytes alone already make a valid link with empty fields.
  if (in.size() < sizeof kMagic + 4 || in.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0 ||
      DwordAt(in, sizeof kMagic) != kVersion)
    return false;
  LinkData read;
  bool seen[kIconIndex + 1] = {};
  // The offset stays within in.size(), so the subtractions below cannot wrap round. One to three
  // bytes left after the last field are too few for a field header and reject the file.
  for (size_t at = sizeof kMagic + 4; at < in.size();) {
    if (in.size() - at < 4) return false;
    const unsigned kind = WordAt(in, at);
    const size_t length = WordAt(in, at + 2);
    at += 4;
    if (in.size() - at < length) return false;
    if (kind >= kTarget && kind <= kIconIndex) {
      if (seen[kind]) return false;
      seen[kind] = true;
      if (kind == kIconIndex) {
        if (length != 4) return false;
        read.iconIndex = static_cast<int>(DwordAt(in, at));
      } else {
        if (length > Limit(static_cast<WORD>(kind))) return false;
        read.texts[kind] = in.substr(at, length);
        if (read.texts[kind].find('\0') != std::string::npos) return false;
      }
    }
    at += length;
  }
  *link = read;
  return true;
}

// Serves two interfaces from one object with one reference count. The setters change link_ in
// memory and mark it dirty; Save and Load move it to and from a file.
class ShellLink final : public IShellLinkA, public IPersistFile {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    // COM identifies an object by its IUnknown pointer, so this must give the same base each time.
    // The object has two such bases, and the cast settles on the IShellLinkA one.
    if (riid == IID_IUnknown || riid == IID_IShellLinkA)
      *ppvObject = static_cast<IShellLinkA*>(this);
    else if (riid == IID_IPersistFile || riid == IID_IPersist)
      *ppvObject = static_cast<IPersistFile*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetPath(LPSTR pszFile, int cch, WIN32_FIND_DATAA* /*pfd*/, DWORD /*fFlags*/) override {
    return CopyOut(link_.texts[kTarget], pszFile, cch);
  }
  HRESULT GetDescription(LPSTR pszName, int cch) override {
    return CopyOut(link_.texts[kDescription], pszName, cch);
  }
  HRESULT SetDescription(LPCSTR pszName) override {
    return SetText("IShellLinkA::SetDescription", kDescription, pszName);
  }
  HRESULT GetWorkingDirectory(LPSTR pszDir, int cch) override {
    return CopyOut(link_.texts[kWorkingDirectory], pszDir, cch);
  }
  HRESULT SetWorkingDirectory(LPCSTR pszDir) override {
    return SetText("IShellLinkA::SetWorkingDirectory", kWorkingDirectory, pszDir);
  }
  HRESULT GetArguments(LPSTR pszArgs, int cch) override {
    return CopyOut(link_.texts[kArguments], pszArgs, cch);
  }
  HRESULT SetArguments(LPCSTR pszArgs) override {
    return SetText("IShellLinkA::SetArguments", kArguments, pszArgs);
  }
  HRESULT GetIconLocation(LPSTR pszIconPath, int cch, int* piIcon) override {
    if (!piIcon) return E_INVALIDARG;
    *piIcon = link_.iconIndex;
    return CopyOut(link_.texts[kIconPath], pszIconPath, cch);
  }
  HRESULT SetIconLocation(LPCSTR pszIconPath, int iIcon) override {
    // The index changes only after the path was accepted, so a refused call leaves the old pair
    // together.
    const HRESULT result = SetText("IShellLinkA::SetIconLocation", kIconPath, pszIconPath);
    if (SUCCEEDED(result)) link_.iconIndex = iIcon;
    return result;
  }
  HRESULT SetPath(LPCSTR pszFile) override {
    return SetText("IShellLinkA::SetPath", kTarget, pszFile);
  }

  HRESULT GetClassID(CLSID* pClassID) override {
    if (!pClassID) return E_POINTER;
    *pClassID = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT Load(LPCOLESTR pszFileName, DWORD /*dwMode*/) override {
    if (!pszFileName) return E_POINTER;
    const std::string path = Narrow(pszFileName);
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return HRESULT_FROM_WIN32(GetLastError());
    std::string bytes;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;) {
      bytes.append(buffer, got);
      // Stops at the first chunk past the limit, so a huge file costs at most 16384 + 4096 = 20480
      // bytes of memory. The test after the loop then rejects it without decoding.
      if (bytes.size() > kLargestLink) break;
    }
    fclose(file);
    LinkData read;
    if (bytes.size() > kLargestLink || !Decode(bytes, &read)) return E_FAIL;
    link_ = read;
    currentFile_ = path;
    dirty_ = false;
    return S_OK;
  }
  // A null name means the current file, and fails with E_INVALIDARG when there is none. A name
  // without fRemember writes a copy: the current file and the dirty flag stay as they were.
  HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) override {
    HRESULT result = S_OK;
    if (Injected("IPersistFile::Save", &result)) return result;
    const std::string path = pszFileName ? Narrow(pszFileName) : currentFile_;
    if (path.empty()) return E_INVALIDARG;
    const std::string bytes = Encode(link_);
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return HRESULT_FROM_WIN32(GetLastError());
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only at fclose, so its result counts too. It stands first
    // so that the file is closed even after a short write.
    if (fclose(file) != 0 || !written) {
      const DWORD error = GetLastError();
      // HRESULT_FROM_WIN32(0) would be S_OK, so a failure that left no last error is reported as a
      // write fault.
      return HRESULT_FROM_WIN32(error ? error : ERROR_WRITE_FAULT);
    }
    if (fRemember || !pszFileName) {
      currentFile_ = path;
      dirty_ = false;
    }
    return S_OK;
  }
  HRESULT SaveCompleted(LPCOLESTR /*pszFileName*/) override { return S_OK; }
  // Without a current file the caller gets the pattern "*.lnk" and S_FALSE. The string is the
  // caller's to release with CoTaskMemFree.
  HRESULT GetCurFile(LPOLESTR* ppszFileName) override {
    if (!ppszFileName) return E_POINTER;
    const std::string name = currentFile_.empty() ? "*.lnk" : currentFile_;
    const int size = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
    LPOLESTR wide =
        static_cast<LPOLESTR>(CoTaskMemAlloc(static_cast<SIZE_T>(size) * sizeof(OLECHAR)));
    if (!wide) return E_OUTOFMEMORY;
    MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide, size);
    *ppszFileName = wide;
    return currentFile_.empty() ? S_FALSE : S_OK;
  }

 private:
  // Every field at its longest, with room to spare.
  static constexpr size_t kLargestLink = 16384;

  ~ShellLink() = default;

  // A queued failure wins over argument errors. An empty string is accepted and clears the field;
  // a text over the limit is refused, not cut, and the old one stays.
  HRESULT SetText(const char* function, WORD kind, LPCSTR text) {
    HRESULT result = S_OK;
    if (Injected(function, &result)) return result;
    if (!text) return E_INVALIDARG;
    const size_t length = std::strlen(text);
    if (length > Limit(kind)) return E_INVALIDARG;
    link_.texts[kind].assign(text, length);
    dirty_ = true;
    return S_OK;
  }

  std::atomic<ULONG> references_{1};
  LinkData link_;
  std::string currentFile_;
  bool dirty_ = false;
};

}  // namespace

namespace winsim {

// The object starts with one reference and a successful QueryInterface makes it 2. Release drops
// the creator's own, which leaves 1 for the caller, or 0 after a failure, and then the object
// deletes itself.
HRESULT CreateShellLink(REFIID riid, void** ppv) {
  ShellLink* link = new ShellLink();
  const HRESULT result = link->QueryInterface(riid, ppv);
  static_cast<IShellLinkA*>(link)->Release();
  return result;
}

}  // namespace winsim
