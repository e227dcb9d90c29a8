// Code page 1252 (the ANSI code page of the simulated computer) and UTF-8.
#include <cstring>
#include <string>

#include "windows.h"
#include "winsim/Text.h"

namespace {

// Bytes 0x80-0x9F of code page 1252; the five undefined bytes map to the C1 controls of the
// same value, as Windows maps them.
const wchar_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

wchar_t WideFrom1252(unsigned char c) {
  return (c >= 0x80 && c <= 0x9F) ? kHigh1252[c - 0x80] : static_cast<wchar_t>(c);
}

// The 1252 byte of a character, or -1 when the code page has none.
int ByteFrom1252(wchar_t w) {
  if (w < 0x80 || (w >= 0xA0 && w <= 0xFF)) return static_cast<int>(w);
  for (int i = 0; i < 32; ++i)
    if (kHigh1252[i] == w) return 0x80 + i;
  return -1;
}

bool IsAnsiPage(UINT codePage) {
  return codePage == CP_ACP || codePage == CP_OEMCP || codePage == 1252;
}

std::wstring DecodeUtf8(const char* text, size_t length, bool* invalid) {
  std::wstring out;
  *invalid = false;
  for (size_t i = 0; i < length;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const int extra =
        c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    unsigned long code = extra <= 0 ? c : (c & (0x3Fu >> extra));
    bool bad = extra < 0;
    for (int k = 1; !bad && k <= extra; ++k) {
      if (i + k >= length || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        bad = true;
      } else {
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      }
    }
    if (bad) {
      *invalid = true;
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(static_cast<wchar_t>(code));
    i += extra + 1;
  }
  return out;
}

std::string EncodeUtf8(const wchar_t* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    unsigned long c = static_cast<unsigned long>(text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace

wchar_t winsim::WideFromAnsiByte(char c) {
  return WideFrom1252(static_cast<unsigned char>(c));
}

int winsim::AnsiByteFromWide(wchar_t w) {
  return ByteFrom1252(w);
}

UINT WINAPI GetACP() { return 1252; }
UINT WINAPI GetOEMCP() { return 850; }

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // -1: the text is NUL-terminated and the NUL is converted too.
  const size_t length = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : cbMultiByte;
  std::wstring wide;
  if (IsAnsiPage(CodePage)) {
    for (size_t i = 0; i < length; ++i)
      wide.push_back(WideFrom1252(static_cast<unsigned char>(lpMultiByteStr[i])));
  } else if (CodePage == CP_UTF8) {
    bool invalid = false;
    wide = DecodeUtf8(lpMultiByteStr, length, &invalid);
    if (invalid && (dwFlags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cchWideChar == 0) return static_cast<int>(wide.size());
  if (wide.size() > static_cast<size_t>(cchWideChar)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(wchar_t));
  return static_cast<int>(wide.size());
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD /*dwFlags*/, LPCWSTR lpWideCharStr,
                               int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                               LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t length = 0;
  if (cchWideChar < 0) {
    while (lpWideCharStr[length]) ++length;
    ++length;
  } else {
    length = static_cast<size_t>(cchWideChar);
  }
  std::string bytes;
  bool usedDefault = false;
  if (IsAnsiPage(CodePage)) {
    const char fallback = lpDefaultChar ? *lpDefaultChar : '?';
    for (size_t i = 0; i < length; ++i) {
      int b = ByteFrom1252(lpWideCharStr[i]);
      if (b < 0) {
        usedDefault = true;
        bytes.push_back(fallback);
      } else {
        bytes.push_back(static_cast<char>(b));
      }
    }
  } else if (CodePage == CP_UTF8) {
    if (lpDefaultChar || lpUsedDefaultChar) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    bytes = EncodeUtf8(lpWideCharStr, length);
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  if (cbMultiByte == 0) return static_cast<int>(bytes.size());
  if (bytes.size() > static_cast<size_t>(cbMultiByte)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpMultiByteStr, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

namespace winsim {

std::string Utf8FromAnsi(const std::string& ansi) {
  std::wstring wide;
  for (unsigned char c : ansi) wide.push_back(WideFrom1252(c));
  return EncodeUtf8(wide.data(), wide.size());
}

std::string AnsiFromUtf8(const std::string& utf8) {
  bool invalid = false;
  std::wstring wide = DecodeUtf8(utf8.data(), utf8.size(), &invalid);
  std::string ansi;
  for (wchar_t w : wide) {
    int b = ByteFrom1252(w);
    ansi.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return ansi;
}

}  // namespace winsim
