#include "NoCaseIndex.h"

#include <cstring>

namespace {

constexpr size_t kFewestBuckets = 16;

// Eight bytes from text, each folded as LowerAscii folds it: A-Z only.
uint64_t FoldedWord(const char* text) {
  uint64_t word;
  std::memcpy(&word, text, sizeof word);
  constexpr uint64_t kEachByte = 0x0101010101010101ull;
  constexpr uint64_t kHighBits = kEachByte * 0x80;
  // In each byte's high bit, from its low seven bits (no carry reaches the next byte): whether
  // they are at least 'A', whether they are above 'Z'; a byte with its high bit set is no letter.
  const uint64_t low = word & ~kHighBits;
  const uint64_t atLeastA = low + kEachByte * (0x80 - 'A');
  const uint64_t aboveZ = low + kEachByte * (0x80 - 'Z' - 1);
  const uint64_t upper = atLeastA & ~aboveZ & ~word & kHighBits;
  // 0x80 >> 2 is the 0x20 that lowers a letter.
  return word | (upper >> 2);
}

}  // namespace

bool NoCaseIndex::Equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  for (; i + 8 <= a.size(); i += 8)
    if (FoldedWord(a.data() + i) != FoldedWord(b.data() + i)) return false;
  for (; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

uint32_t NoCaseIndex::Hash(std::string_view name) {
  // Eight folded bytes at a time, each word mixed in by a multiplication.
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  uint64_t hash = name.size() * kMultiplier;
  size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    hash = (hash ^ FoldedWord(name.data() + i)) * kMultiplier;
    hash ^= hash >> 29;
  }
  if (i < name.size()) {
    char tail[8] = {};
    std::memcpy(tail, name.data() + i, name.size() - i);
    hash = (hash ^ FoldedWord(tail)) * kMultiplier;
  }
  hash ^= hash >> 32;
  hash *= 0xFF51AFD7ED558CCDull;
  hash ^= hash >> 33;
  return static_cast<uint32_t>(hash);
}

void NoCaseIndex::Clear() {
  buckets_.clear();
  count_ = 0;
}

void NoCaseIndex::Reset(size_t count) {
  size_t buckets = kFewestBuckets;
  while (count * 2 > buckets) buckets *= 2;
  buckets_.assign(buckets, Bucket{0, -1});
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
  std::pmr::vector<Bucket> old(buckets, Bucket{0, -1}, buckets_.get_allocator());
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
