#include "TextArena.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The first chunk taken for a store, and the limit of the doubling.
constexpr size_t kSmallestStep = 64;
constexpr size_t kLargestStep = 64 * 1024;

}  // namespace

// A chunk's text follows its header in the same allocation.
struct TextArena::Chunk {
  Chunk* previous;
  size_t size;  // of the text
  char* Text() { return reinterpret_cast<char*>(this + 1); }
};

TextArena::~TextArena() {
  while (last_) {
    Chunk* previous = last_->previous;
    const size_t size = sizeof(Chunk) + last_->size;
    last_->~Chunk();
    memory_->deallocate(last_, size, alignof(Chunk));
    last_ = previous;
  }
}

void TextArena::NewChunk(size_t bytes) {
  Chunk* chunk = new (memory_->allocate(sizeof(Chunk) + bytes, alignof(Chunk))) Chunk{last_, bytes};
  last_ = chunk;
  free_ = chunk->Text();
  left_ = bytes;
}

void TextArena::Reserve(size_t bytes) {
  if (bytes > left_) NewChunk(bytes);
}

std::string_view TextArena::Store(std::string_view first, std::string_view second) {
  const size_t size = first.size() + second.size();
  // Never a null pointer, which some string calls refuse even with no length.
  if (size == 0) return std::string_view("", 0);
  if (size > left_) {
    step_ = step_ == 0 ? kSmallestStep : std::min(step_ * 2, kLargestStep);
    NewChunk(std::max(size, step_));
  }
  char* stored = free_;
  if (!first.empty()) std::memcpy(stored, first.data(), first.size());
  if (!second.empty()) std::memcpy(stored + first.size(), second.data(), second.size());
  free_ += size;
  left_ -= size;
  return std::string_view(stored, size);
}
