// Text kept for the life of its owner, copied into chunks that never move: a view of stored text
// stays valid until the arena goes. Nothing is freed before that, so text that is no longer
// wanted stays behind; an owner that replaces its text often pays for every copy.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <string_view>

class TextArena {
 public:
  // Chunks come from the memory given (the heap unless told).
  explicit TextArena(std::pmr::memory_resource* memory = std::pmr::new_delete_resource())
      : memory_(memory) {}
  ~TextArena();
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;

  // Room for this many more bytes in one piece, so that the next stores up to that size take
  // no allocation; a new chunk of just that size when the current one lacks it.
  void Reserve(size_t bytes);
  // A copy of the texts one after the other (no terminating NUL), viewed as one.
  std::string_view Store(std::string_view first, std::string_view second = std::string_view());

 private:
  struct Chunk;
  void NewChunk(size_t bytes);

  std::pmr::memory_resource* memory_;
  Chunk* last_ = nullptr;
  char* free_ = nullptr;
  size_t left_ = 0;
  // The size of the last chunk taken for stores that did not fit; doubles up to a limit, so that
  // text added piece by piece takes few chunks and little room it does not use.
  size_t step_ = 0;
};
