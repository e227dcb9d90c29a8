#include "NoCaseIndex.h"

namespace {

constexpr size_t kFewestBuckets = 16;

}  // namespace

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
  Rehash(buckets_.empty() ? kFewestBuckets : buckets_.size() * 2);
}

void NoCaseIndex::Reserve(size_t count) {
  size_t buckets = buckets_.empty() ? kFewestBuckets : buckets_.size();
  while (count * 2 > buckets) buckets *= 2;
  if (buckets > buckets_.size()) Rehash(buckets);
}

void NoCaseIndex::Rehash(size_t buckets) {
  std::vector<Bucket> old(buckets, Bucket{0, -1});
  old.swap(buckets_);
  const size_t mask = buckets_.size() - 1;
  for (const Bucket& bucket : old) {
    if (bucket.position < 0) continue;
    size_t i = bucket.hash & mask;
    while (buckets_[i].position >= 0) i = (i + 1) & mask;
    buckets_[i] = bucket;
  }
}

void NoCaseIndex::Remove(std::string_view name, int position) {
  if (buckets_.empty()) return;
  const size_t mask = buckets_.size() - 1;
  size_t hole = Hash(name) & mask;
  for (; buckets_[hole].position != position; hole = (hole + 1) & mask)
    if (buckets_[hole].position < 0) return;
  // Linear probing without tombstones: every later bucket of the run whose home is not between
  // the hole and itself moves back into the hole, so each name stays reachable from its home.
  for (size_t next = (hole + 1) & mask; buckets_[next].position >= 0; next = (next + 1) & mask) {
    const size_t home = buckets_[next].hash & mask;
    const bool staysPut =
        hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (staysPut) continue;
    buckets_[hole] = buckets_[next];
    hole = next;
  }
  buckets_[hole].position = -1;
  --count_;
}
