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
  char* Text() { return reinterpret_cast<char*>(this + 1); }
};

TextArena::~TextArena() {
  while (last_) {
    Chunk* previous = last_->previous;
    last_->~Chunk();
    ::operator delete(last_);
    last_ = previous;
  }
}

void TextArena::NewChunk(size_t bytes) {
  Chunk* chunk = new (::operator new(sizeof(Chunk) + bytes)) Chunk{last_};
  last_ = chunk;
  free_ = chunk->Text();
  left_ = bytes;
}

void TextArena::Reserve(size_t bytes) {
  if (bytes > left_) NewChunk(bytes);
}

std::string_view TextArena::Store(std::string_view text) {
  // Never a null pointer, which some string calls refuse even with no length.
  if (text.empty()) return std::string_view("", 0);
  if (text.size() > left_) {
    step_ = step_ == 0 ? kSmallestStep : std::min(step_ * 2, kLargestStep);
    NewChunk(std::max(text.size(), step_));
  }
  char* stored = free_;
  std::memcpy(stored, text.data(), text.size());
  free_ += text.size();
  left_ -= text.size();
  return std::string_view(stored, text.size());
}
