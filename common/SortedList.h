// A list kept in ascending order of a virtual compare, optionally refusing equal elements.
#pragma once

#include <cstdint>
#include <list>

#include "StdString.h"

template <typename T>
class SortedList : public std::list<T> {
 public:
  // Flag bit 0: refuse an element equal to one already held.
  static constexpr uint32_t kRefuseEquals = 0x1;

  explicit SortedList(uint32_t listFlags = 0) : flags(listFlags) {}
  virtual ~SortedList() = default;
  SortedList(const SortedList&) = default;
  SortedList& operator=(const SortedList&) = default;

  // Negative, 0 or positive as a sorts before, with or after b.
  virtual int compare(const T& a, const T& b) const {
    if (a == b) return 0;
    return a < b ? -1 : 1;
  }

  // Inserts before the first element that is not smaller; among equals the newest comes first.
  // False when an equal element is held and equals are refused.
  bool Add(const T& element) {
    auto it = this->begin();
    while (it != this->end() && compare(element, *it) > 0) ++it;
    if (it != this->end() && (flags & kRefuseEquals) && compare(element, *it) == 0) return false;
    this->insert(it, element);
    return true;
  }

  bool Contains(const T& element) const {
    for (const T& held : *this) {
      const int order = compare(element, held);
      if (order == 0) return true;
      if (order < 0) return false;
    }
    return false;
  }

  uint32_t flags;
};

// A sorted set of names: compared without regard to case unless flag 0x10 asks for byte order.
class CStdStringList : public SortedList<CStdString> {
 public:
  static constexpr uint32_t kCaseSensitive = 0x10;

  explicit CStdStringList(uint32_t listFlags = kRefuseEquals) : SortedList(listFlags) {}

  int compare(const CStdString& a, const CStdString& b) const override {
    if (flags & kCaseSensitive) return SortedList::compare(a, b);
    return CompareTextNoCase(a.c_str(), b.c_str());
  }
};
