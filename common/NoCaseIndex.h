// Positions in a list of names, found by name without regard to case (LowerAscii). The list
// keeps the names; the index holds only positions and hashes, so no name is stored twice.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "StdString.h"

class NoCaseIndex {
 public:
  // The buckets come from the memory given (the heap unless told).
  explicit NoCaseIndex(std::pmr::memory_resource* memory = std::pmr::new_delete_resource())
      : buckets_(memory) {}

  // Equal length and equal bytes once folded.
  static bool Equal(std::string_view a, std::string_view b);
  static uint32_t Hash(std::string_view name);

  // The position of the name, or -1. nameAt(position) gives the name at a position.
  template <class NameAt>
  int Find(std::string_view name, const NameAt& nameAt) const {
    if (buckets_.empty()) return -1;
    const uint32_t hash = Hash(name);
    const size_t mask = buckets_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Bucket& bucket = buckets_[i];
      if (bucket.position < 0) return -1;
      if (bucket.hash == hash && Equal(nameAt(bucket.position), name)) return bucket.position;
    }
  }

  // Files the position under its name and answers true; a name already filed keeps its earlier
  // position (false).
  template <class NameAt>
  bool Add(int position, const NameAt& nameAt) {
    bool added = false;
    FindOrAdd(nameAt(position), nameAt, [&] {
      added = true;
      return position;
    });
    return added;
  }

  // The position filed under the name; when there is none, the one make() gives, filed under it
  // (make must leave nameAt of that position the name). One look serves both.
  template <class NameAt, class Make>
  int FindOrAdd(std::string_view name, const NameAt& nameAt, const Make& make) {
    return FindOrAdd(name, Hash(name), nameAt, make);
  }
  // The same with the name's Hash given.
  template <class NameAt, class Make>
  int FindOrAdd(std::string_view name, uint32_t hash, const NameAt& nameAt, const Make& make) {
    if ((count_ + 1) * 2 > buckets_.size()) Grow();
    const size_t mask = buckets_.size() - 1;
    size_t i = hash & mask;
    for (; buckets_[i].position >= 0; i = (i + 1) & mask)
      if (buckets_[i].hash == hash && Equal(nameAt(buckets_[i].position), name))
        return buckets_[i].position;
    const int position = make();
    buckets_[i] = Bucket{hash, position};
    ++count_;
    return position;
  }

  // Fetches the bucket a name of that Hash is looked for first into the cache, so that looking
  // up many names in turn waits for several buckets at once instead of one after another.
  void Prefetch(uint32_t hash) const {
    if (!buckets_.empty()) __builtin_prefetch(&buckets_[hash & (buckets_.size() - 1)]);
  }

  // Forgets the position filed under name, if it is the one filed there.
  void Remove(std::string_view name, int position);

  // Files positions 0 to count - 1 afresh, in that order.
  template <class NameAt>
  void Rebuild(int count, const NameAt& nameAt) {
    Clear();
    for (int position = 0; position < count; ++position) Add(position, nameAt);
  }

  // Room for this many names in all without growing.
  void Reserve(size_t count);
  void Clear();
  // Clear, then Reserve, in the memory the index already holds when that is enough: an index
  // refilled again and again takes no new memory each time.
  void Reset(size_t count);
  bool IsEmpty() const { return count_ == 0; }

 private:
  struct Bucket {
    uint32_t hash;
    int position;  // -1: free
  };

  // Twice the buckets (at most half of them used keeps the probes short).
  void Grow();
  // Files every position afresh in this many buckets (a power of two).
  void Rehash(size_t buckets);

  std::pmr::vector<Bucket> buckets_;
  size_t count_ = 0;
};
