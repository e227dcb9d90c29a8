#include "NoCaseIndex.h"

bool NoCaseIndex::Equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

uint32_t NoCaseIndex::Hash(std::string_view name) {
  // FNV-1a over the folded bytes.
  uint32_t hash = 2166136261u;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(LowerAscii(c));
    hash *= 16777619u;
  }
  return hash;
}

void NoCaseIndex::Clear() {
  buckets_.clear();
  count_ = 0;
}

void NoCaseIndex::Grow() {
  std::vector<Bucket> old(buckets_.empty() ? 16 : buckets_.size() * 2, Bucket{0, -1});
  old.swap(buckets_);
  const size_t mask = buckets_.size() - 1;
  for (const Bucket& bucket : old) {
    if (bucket.position < 0) continue;
    size_t i = bucket.hash & mask;
    while (buckets_[i].position >= 0) i = (i + 1) & mask;
    buckets_[i] = bucket;
  }
}
