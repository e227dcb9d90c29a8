#include "StdString.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <windows.h>

namespace {

inline char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// The sizes the formatter tries in turn; the last one also bounds the output.
const size_t kFormatBufferSizes[] = {2048, 6144, 12288, 20480, 30720, 43008};

}  // namespace

int CompareTextNoCase(const char* a, const char* b) {
  return CompareViewNoCase(a ? a : "", b ? b : "");
}

int CompareViewNoCase(std::string_view a, std::string_view b) {
  // Equal bytes fold alike: a common beginning without a NUL is passed eight bytes at a time
  // (paths in one folder share most of their text).
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  size_t start = 0;
  for (; start + 8 <= common; start += 8) {
    uint64_t wordA;
    uint64_t wordB;
    std::memcpy(&wordA, a.data() + start, 8);
    std::memcpy(&wordB, b.data() + start, 8);
    const bool holdsNul = ((wordA - 0x0101010101010101u) & ~wordA & 0x8080808080808080u) != 0;
    if (wordA != wordB || holdsNul) break;
  }
  // The end of a text compares as its NUL would.
  for (size_t i = start;; ++i) {
    const signed char ca = static_cast<signed char>(i < a.size() ? LowerAscii(a[i]) : '\0');
    const signed char cb = static_cast<signed char>(i < b.size() ? LowerAscii(b[i]) : '\0');
    if (ca != cb || ca == 0) return ca - cb;
  }
}

int CollateTextNoCase(const char* a, size_t lengthA, const char* b, size_t lengthB) {
  // Collation in the default locale is unsigned byte order; the second text is compared first.
  const size_t common = lengthA < lengthB ? lengthA : lengthB;
  for (size_t i = 0; i < common; ++i) {
    const unsigned char cb = static_cast<unsigned char>(LowerAscii(b[i]));
    const unsigned char ca = static_cast<unsigned char>(LowerAscii(a[i]));
    if (cb != ca) return cb < ca ? -1 : 1;
  }
  if (lengthA == lengthB) return 0;
  return lengthB < lengthA ? -1 : 1;
}

template <typename CT>
CStdStr<CT> CStdStr<CT>::Left(int count) const {
  if (count <= 0) return CStdStr();
  return CStdStr(this->substr(0, static_cast<size_t>(count)));
}

template <typename CT>
CStdStr<CT> CStdStr<CT>::Right(int count) const {
  if (count <= 0) return CStdStr();
  const size_t n =
      static_cast<size_t>(count) < this->size() ? static_cast<size_t>(count) : this->size();
  return CStdStr(this->substr(this->size() - n));
}

template <typename CT>
CStdStr<CT> CStdStr<CT>::Mid(int first) const {
  if (first < 0) first = 0;
  if (static_cast<size_t>(first) >= this->size()) return CStdStr();
  return CStdStr(this->substr(static_cast<size_t>(first)));
}

template <typename CT>
CStdStr<CT> CStdStr<CT>::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  if (static_cast<size_t>(first) > this->size()) return CStdStr();
  return CStdStr(this->substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

template <typename CT>
CStdStr<CT>& CStdStr<CT>::TrimLeft() {
  size_t i = 0;
  while (i < this->size() && IsWhiteSpace((*this)[i])) ++i;
  this->erase(0, i);
  return *this;
}

template <typename CT>
CStdStr<CT>& CStdStr<CT>::TrimRight() {
  size_t n = this->size();
  while (n > 0 && IsWhiteSpace((*this)[n - 1])) --n;
  this->erase(n);
  return *this;
}

template <typename CT>
CStdStr<CT>& CStdStr<CT>::TrimLeft(CT c) {
  size_t i = 0;
  while (i < this->size() && (*this)[i] == c) ++i;
  this->erase(0, i);
  return *this;
}

template <typename CT>
CStdStr<CT>& CStdStr<CT>::TrimRight(CT c) {
  size_t n = this->size();
  while (n > 0 && (*this)[n - 1] == c) --n;
  this->erase(n);
  return *this;
}

template <typename CT>
CStdStr<CT>& CStdStr<CT>::TrimRight(const CT* set) {
  if (!set) return *this;
  size_t n = this->size();
  while (n > 0 && (*this)[n - 1] != '\0' && std::strchr(set, (*this)[n - 1])) --n;
  this->erase(n);
  return *this;
}

template <typename CT>
int CStdStr<CT>::Replace(const CT* oldText, const CT* newText) {
  if (!oldText || !*oldText) return 0;
  const Base from(oldText);
  const Base to(newText ? newText : "");
  size_t at = this->find(from);
  if (at == Base::npos) return 0;
  // One pass into a new text: replacing in place would move the tail once per occurrence.
  Base replaced;
  size_t copied = 0;
  int count = 0;
  for (; at != Base::npos; at = this->find(from, copied)) {
    replaced.append(*this, copied, at - copied).append(to);
    copied = at + from.size();
    ++count;
  }
  replaced.append(*this, copied, Base::npos);
  this->swap(replaced);
  return count;
}

template <typename CT>
int CStdStr<CT>::Replace(CT oldChar, CT newChar) {
  int count = 0;
  for (CT& c : *this) {
    if (c == oldChar) {
      c = newChar;
      ++count;
    }
  }
  return count;
}

template <typename CT>
int CStdStr<CT>::Delete(int index, int count) {
  if (index < 0) index = 0;
  if (count > 0 && static_cast<size_t>(index) < this->size())
    this->erase(static_cast<size_t>(index), static_cast<size_t>(count));
  return GetLength();
}

template <typename CT>
int CStdStr<CT>::Find(CT c, int start) const {
  if (start < 0) start = 0;
  const size_t at = this->find(c, static_cast<size_t>(start));
  return at == Base::npos ? -1 : static_cast<int>(at);
}

template <typename CT>
int CStdStr<CT>::Find(const CT* text, int start) const {
  if (!text) return -1;
  if (start < 0) start = 0;
  const size_t at = this->find(text, static_cast<size_t>(start));
  return at == Base::npos ? -1 : static_cast<int>(at);
}

template <typename CT>
int CStdStr<CT>::ReverseFind(CT c) const {
  const size_t at = this->rfind(c);
  return at == Base::npos ? -1 : static_cast<int>(at);
}

template <typename CT>
int CStdStr<CT>::ReverseFind(const CT* text, int start) const {
  if (!text || start < 0) return -1;
  const size_t at = this->rfind(text, static_cast<size_t>(start));
  return at == Base::npos ? -1 : static_cast<int>(at);
}

template <typename CT>
CStdStr<CT>& CStdStr<CT>::MakeUpper() {
  for (CT& c : *this) c = UpperAscii(c);
  return *this;
}

template <typename CT>
CStdStr<CT>& CStdStr<CT>::MakeLower() {
  for (CT& c : *this) c = LowerAscii(c);
  return *this;
}

template <typename CT>
CT* CStdStr<CT>::GetBuffer(int minLength) {
  if (minLength > 0 && static_cast<size_t>(minLength) > this->size())
    this->resize(static_cast<size_t>(minLength), '\0');
  return &(*this)[0];
}

template <typename CT>
CT* CStdStr<CT>::GetBufferSetLength(int length) {
  this->resize(length < 0 ? 0 : static_cast<size_t>(length), '\0');
  return &(*this)[0];
}

template <typename CT>
void CStdStr<CT>::ReleaseBuffer(int newLength) {
  if (newLength < 0) newLength = static_cast<int>(std::char_traits<CT>::length(this->c_str()));
  this->resize(static_cast<size_t>(newLength));
}

template <typename CT>
void CStdStr<CT>::Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatV(format, arguments);
  va_end(arguments);
}

template <typename CT>
void CStdStr<CT>::FormatV(const char* format, va_list arguments) {
  if (!format) {
    this->clear();
    return;
  }
  std::vector<CT> buffer;
  for (size_t size : kFormatBufferSizes) {
    buffer.assign(size + 1, '\0');
    va_list attempt;
    va_copy(attempt, arguments);
    const int length = std::vsnprintf(buffer.data(), buffer.size(), format, attempt);
    va_end(attempt);
    if (length < 0) {
      this->clear();
      return;
    }
    if (static_cast<size_t>(length) <= size) {
      this->assign(buffer.data(), static_cast<size_t>(length));
      return;
    }
  }
  // Even the largest buffer was too small: keep what it holds.
  this->assign(buffer.data(), kFormatBufferSizes[5]);
}

template class CStdStr<char>;

char* WideToAnsi(const wchar_t* wide) {
  if (!wide) return nullptr;
  const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return nullptr;
  char* text = new char[static_cast<size_t>(size)];
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, size, nullptr, nullptr);
  return text;
}

wchar_t* AnsiToWide(const char* text) {
  if (!text) return nullptr;
  const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (size <= 0) return nullptr;
  wchar_t* wide = new wchar_t[static_cast<size_t>(size)];
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide, size);
  return wide;
}

wchar_t* CStdStringToWide(const CStdString& text) {
  return AnsiToWide(text.c_str());
}

char* CStdStringToChars(const CStdString& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

CStdString WideToCStdString(const wchar_t* wide) {
  char* text = WideToAnsi(wide);
  CStdString result(text);
  delete[] text;
  return result;
}

CStdString CharsToCStdString(const char* text) {
  return CStdString(text);
}
