// CStdString: the byte string of every interface (ANSI code page), with the comparison,
// collation, trimming and formatting rules the whole program relies on.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

class wxString;

// The case folding of every comparison without regard to case: A-Z only, byte by byte, whatever
// the process locale.
inline char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// What of a text every comparison sees: the text up to its first NUL.
inline std::string_view ComparedText(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// The text as every comparison without regard to case sees it, added to out: up to its first
// NUL, A-Z folded.
inline void AppendFoldedAscii(std::string_view text, std::string& out) {
  for (char c : ComparedText(text)) out += LowerAscii(c);
}

// The same written into out, whose storage serves again.
inline const std::string& FoldAsciiInto(std::string_view text, std::string& out) {
  out.clear();
  AppendFoldedAscii(text, out);
  return out;
}

// The same as a new string.
inline std::string FoldedAscii(const std::string& text) {
  std::string folded;
  FoldAsciiInto(text, folded);
  return folded;
}

// What Trim, TrimLeft and TrimRight take away: blank, tab, line feed, vertical tab, form feed,
// carriage return.
inline bool IsWhiteSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Compares without regard to case; only A-Z fold, bytes above 127 compare as signed values.
// 0 when equal.
int CompareTextNoCase(const char* a, const char* b);
// The same for texts that need no NUL at their end (a NUL inside one ends it too).
int CompareViewNoCase(std::string_view a, std::string_view b);
// Compares lower-cased copies in unsigned byte order, the SECOND text first: negative when b
// sorts before a.
int CollateTextNoCase(const char* a, size_t lengthA, const char* b, size_t lengthB);

template <typename CT>
class CStdStr : public std::basic_string<CT> {
 public:
  using Base = std::basic_string<CT>;
  using Base::Base;
  CStdStr() = default;
  CStdStr(const Base& other) : Base(other) {}        // NOLINT: implicit like the standard string
  CStdStr(Base&& other) : Base(std::move(other)) {}  // NOLINT
  // A null pointer makes an empty string, as the original string class allowed.
  CStdStr(const CT* text) : Base(text ? text : "") {}  // NOLINT

  CStdStr& operator=(const CT* text) {
    Base::assign(text ? text : "");
    return *this;
  }
  using Base::operator=;

  int GetLength() const { return static_cast<int>(this->size()); }
  bool IsEmpty() const { return this->empty(); }
  void Empty() { this->clear(); }
  CT GetAt(int position) const { return this->at(static_cast<size_t>(position)); }
  void SetAt(int position, CT c) { this->at(static_cast<size_t>(position)) = c; }

  int CompareNoCase(const CT* text) const { return CompareTextNoCase(this->c_str(), text); }
  int CollateNoCase(const CT* text) const {
    const CT* other = text ? text : "";
    return CollateTextNoCase(this->c_str(), this->size(), other,
                             std::char_traits<CT>::length(other));
  }
  bool EqualsNoCase(const CT* text) const { return CollateNoCase(text) == 0; }

  CStdStr Left(int count) const;
  CStdStr Right(int count) const;
  CStdStr Mid(int first) const;
  CStdStr Mid(int first, int count) const;

  CStdStr& TrimLeft();
  CStdStr& TrimRight();
  CStdStr& Trim() { return TrimRight().TrimLeft(); }
  CStdStr& TrimLeft(CT c);
  CStdStr& TrimRight(CT c);
  CStdStr& TrimRight(const CT* set);

  int Replace(const CT* oldText, const CT* newText);
  int Replace(CT oldChar, CT newChar);
  int Delete(int index, int count = 1);
  int Find(CT c, int start = 0) const;
  int Find(const CT* text, int start = 0) const;
  int ReverseFind(CT c) const;
  int ReverseFind(const CT* text, int start) const;

  CStdStr& MakeUpper();
  CStdStr& MakeLower();

  CT* GetBuffer(int minLength = -1);
  CT* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  // printf-style output in buffers of 2048, 6144, 12288, 20480, 30720 and 43008 characters;
  // longer output is cut to its first 43008 characters. The format is a plain char pointer,
  // not CT: clang checks printf formats only on a parameter of a known string type.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));

  wxString ToWxString() const;
};

// Concatenation keeps the type, so chains of pieces stay CStdStrings.
template <typename CT>
CStdStr<CT> operator+(const CStdStr<CT>& a, const CStdStr<CT>& b) {
  CStdStr<CT> result(a);
  result.append(b);
  return result;
}
template <typename CT>
CStdStr<CT> operator+(const CStdStr<CT>& a, const CT* b) {
  CStdStr<CT> result(a);
  result.append(b ? b : "");
  return result;
}
template <typename CT>
CStdStr<CT> operator+(const CT* a, const CStdStr<CT>& b) {
  CStdStr<CT> result(a);
  result.append(b);
  return result;
}
template <typename CT>
CStdStr<CT> operator+(const CStdStr<CT>& a, CT b) {
  CStdStr<CT> result(a);
  result.push_back(b);
  return result;
}
template <typename CT>
CStdStr<CT> operator+(CT a, const CStdStr<CT>& b) {
  CStdStr<CT> result(1, a);
  result.append(b);
  return result;
}

using CStdString = CStdStr<char>;

// The comparator of every case-insensitive map: true when b sorts before a, so such maps hold
// and walk their keys in descending case-insensitive order.
struct LessNoCase {
  bool operator()(const CStdString& a, const CStdString& b) const {
    return CollateTextNoCase(a.c_str(), a.size(), b.c_str(), b.size()) < 0;
  }
};

// Conversions with the ANSI code page; the caller deletes the returned arrays (delete[]).
char* WideToAnsi(const wchar_t* wide);
wchar_t* AnsiToWide(const char* text);
wchar_t* CStdStringToWide(const CStdString& text);
char* CStdStringToChars(const CStdString& text);
CStdString WideToCStdString(const wchar_t* wide);
CStdString CharsToCStdString(const char* text);
