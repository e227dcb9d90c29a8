// A small RIFF reader for the clips of the animation window: one video stream, frames stored
// uncompressed (8 bits with a palette, or 24 bits) or RLE-8 compressed. RLE frames may change
// only part of the picture, so each starts from the frame before it. Every size read from the
// file is checked against the bytes that are really there.
#include <cstring>

#include "winsim/Animation.h"

namespace winsim {
namespace {

constexpr uint32_t kRgb = 0;   // BI_RGB
constexpr uint32_t kRle8 = 1;  // BI_RLE8
// With both sides at most 4096, a picture has at most 16777216 pixels, and the row sums below stay
// small.
constexpr int kMaxSide = 4096;

// The caller makes sure that four bytes are there. Bytes are taken from the highest down, so 10 27
// 00 00 gives 0x2710. The cast to unsigned char keeps a byte of 0x80 or more from spreading its
// sign over the higher bits.
uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

uint16_t Le16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

bool Is(const std::string& bytes, size_t at, const char* code) {
  return bytes.compare(at, 4, code) == 0;
}

// Walks the chunks once in file order and fills the clip as it goes, so the stream header must
// come before the format and the format before the frames. The first failure ends the walk. It
// keeps references to the bytes and the clip, which must outlive it.
class Reader {
 public:
  Reader(const std::string& bytes, AviClip* clip, std::string* reason)
      : bytes_(bytes), clip_(clip), reason_(reason) {}

  bool Read() {
    if (bytes_.size() < 12 || !Is(bytes_, 0, "RIFF") || !Is(bytes_, 8, "AVI "))
      return Fail("not an AVI file");
    // The size counts from just after its own field: 1000 puts the end at 4 + 4 + 1000 = 1008.
    // Bytes behind that end are not read.
    const size_t end = ChunkEnd(4, Le32(bytes_, 4));
    if (!List(12, end)) return false;
    if (!haveFormat_) return Fail("no video stream");
    if (clip_->frames.empty()) return Fail("no frames");
    return true;
  }

 private:
  // Returns false so that a check can report and leave in one statement.
  bool Fail(const std::string& why) {
    *reason_ = why;
    return false;
  }

  // The end of a chunk whose size field lies at `at`, cut to the file.
  size_t ChunkEnd(size_t at, uint32_t size) const {
    // Summed in 64 bits, since a size near 4 GB would wrap a 32-bit size_t.
    const uint64_t end = static_cast<uint64_t>(at) + 4 + size;
    return end > bytes_.size() ? bytes_.size() : static_cast<size_t>(end);
  }

  // The chunks between at and end, lists entered.
  bool List(size_t at, size_t end) {
    // Needs room for a code and a size; fewer than 8 bytes left over are ignored.
    while (at + 8 <= end) {
      const uint32_t size = Le32(bytes_, at + 4);
      // The handlers below rely on this check: the whole body lies inside the file, so they only
      // compare offsets with size.
      if (static_cast<uint64_t>(at) + 8 + size > end) return Fail("a chunk runs past its list");
      const size_t body = at + 8;
      if (Is(bytes_, at, "LIST")) {
        if (size < 4) return Fail("an empty list");
        // The first four bytes of a list name its kind. They are skipped unread, so every list is
        // entered alike.
        if (!List(body + 4, body + size)) return false;
      } else if (!Chunk(at, body, size)) {
        return false;
      }
      // Chunks start at even distances: a body of 5 bytes at 108 is followed by the next chunk at
      // 114.
      at = body + size + (size & 1);
    }
    return true;
  }

  bool Chunk(size_t at, size_t body, uint32_t size) {
    if (Is(bytes_, at, "avih")) {
      if (size < 40) return Fail("a short main header");
      clip_->microSecondsPerFrame = Le32(bytes_, body);
      return true;
    }
    if (Is(bytes_, at, "strh")) {
      if (size < 8) return Fail("a short stream header");
      if (!Is(bytes_, body, "vids")) return Fail("a stream that is not video");
      // With a single stream allowed, the frame codes need to be matched for stream 0 only.
      if (++streams_ > 1) return Fail("more than one stream");
      return true;
    }
    if (Is(bytes_, at, "strf")) return Format(body, size);
    // Frames of stream 0: "00db" uncompressed, "00dc" compressed.
    if (bytes_.compare(at, 2, "00") == 0 &&
        (bytes_.compare(at + 2, 2, "db") == 0 || bytes_.compare(at + 2, 2, "dc") == 0))
      return Frame(body, size);
    return true;  // index, junk and the like
  }

  // Sets the size, depth, compression and palette that Frame and the decoders use. A second format
  // is refused, because frames already decoded would no longer fit a new size.
  bool Format(size_t body, uint32_t size) {
    if (streams_ != 1 || haveFormat_) return Fail("a format without its stream");
    if (size < 40) return Fail("a short bitmap header");
    const int32_t width = static_cast<int32_t>(Le32(bytes_, body + 4));
    const int32_t height = static_cast<int32_t>(Le32(bytes_, body + 8));
    bits_ = Le16(bytes_, body + 14);
    compression_ = Le32(bytes_, body + 16);
    uint32_t colours = Le32(bytes_, body + 32);
    topDown_ = height < 0 && compression_ == kRgb;
    // Widened before the sign is turned, because the lowest 32-bit value has no positive
    // counterpart.
    const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    if (width <= 0 || width > kMaxSide || rows <= 0 || rows > kMaxSide)
      return Fail("a frame size out of range");
    const bool known = (compression_ == kRgb && (bits_ == 8 || bits_ == 24)) ||
                       (compression_ == kRle8 && bits_ == 8 && height > 0);
    if (!known) return Fail("frames of a kind the animation window does not play");
    clip_->width = width;
    clip_->height = static_cast<int>(rows);
    if (bits_ == 8) {
      // A count of 0 means the full palette in a bitmap header; more than 256 could not be reached
      // by a one-byte index.
      if (colours == 0 || colours > 256) colours = 256;
      const uint32_t headerSize = Le32(bytes_, body);
      // The header size is compared with size before the subtraction, which could otherwise wrap.
      // A chunk of 1064 bytes with a 40-byte header leaves 1024 / 4 = 256 entries.
      if (headerSize < 40 || headerSize > size || (size - headerSize) / 4 < colours)
        return Fail("a palette that does not fit");
      // Always 256 entries, black where the file names none, so any byte of a frame is a valid
      // index.
      palette_.assign(256, 0);
      for (uint32_t i = 0; i < colours; ++i) {
        const size_t entry = body + headerSize + 4 * i;
        // Entries are stored blue, green, red, then an unused byte: 10 20 30 00 becomes 0x302010.
        palette_[i] = (static_cast<uint32_t>(static_cast<unsigned char>(bytes_[entry + 2])) << 16) |
                      (static_cast<uint32_t>(static_cast<unsigned char>(bytes_[entry + 1])) << 8) |
                      static_cast<unsigned char>(bytes_[entry]);
      }
    }
    haveFormat_ = true;
    return true;
  }

  // Each frame is kept as a whole picture, which lets a player show any frame number without
  // decoding those before it.
  bool Frame(size_t body, uint32_t size) {
    if (!haveFormat_) return Fail("a frame before the format");
    const uint64_t pixels = static_cast<uint64_t>(clip_->width) * clip_->height;
    // Checked before the copy is made and counted over all frames, so empty chunks, which cost no
    // bytes in the file, count too.
    if ((clip_->frames.size() + 1) * pixels > kMaxClipPixels) return Fail("too many pixels");
    std::vector<uint32_t> frame =
        clip_->frames.empty() ? std::vector<uint32_t>(pixels, 0) : clip_->frames.back();
    // An empty chunk repeats the frame before it.
    if (size > 0) {
      // The format's compression picks the decoder; the chunk's own "db" or "dc" does not.
      const bool decoded =
          compression_ == kRle8 ? Rle8(body, size, frame) : Plain(body, size, frame);
      if (!decoded) return false;
    }
    clip_->frames.push_back(std::move(frame));
    return true;
  }

  // Row y of the picture as stored (bottom-up unless the header says otherwise).
  size_t RowStart(int storedRow) const {
    // In a bottom-up picture 100 rows high, stored row 0 becomes row 99.
    const int row = topDown_ ? storedRow : clip_->height - 1 - storedRow;
    return static_cast<size_t>(row) * clip_->width;
  }

  bool Plain(size_t body, uint32_t size, std::vector<uint32_t>& frame) {
    // Stored rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes.
    const size_t stride = (static_cast<size_t>(clip_->width) * bits_ + 31) / 32 * 4;
    if (stride * clip_->height > size) return Fail("a frame shorter than its picture");
    for (int y = 0; y < clip_->height; ++y) {
      const size_t row = body + stride * y;
      uint32_t* out = &frame[RowStart(y)];
      for (int x = 0; x < clip_->width; ++x) {
        if (bits_ == 8) {
          out[x] = palette_[static_cast<unsigned char>(bytes_[row + x])];
        } else {
          const size_t p = row + 3 * static_cast<size_t>(x);
          out[x] = (static_cast<uint32_t>(static_cast<unsigned char>(bytes_[p + 2])) << 16) |
                   (static_cast<uint32_t>(static_cast<unsigned char>(bytes_[p + 1])) << 8) |
                   static_cast<unsigned char>(bytes_[p]);
        }
      }
    }
    return true;
  }

  // Reads pairs of count and value, where 03 07 paints three pixels with palette entry 7. A count
  // of 0 makes the value a command. Pixels that no code paints keep the colour of the frame
  // before.
  bool Rle8(size_t body, uint32_t size, std::vector<uint32_t>& frame) {
    const size_t end = body + size;
    int x = 0;
    int y = 0;
    const auto put = [&](unsigned char index) {
      // Pixels outside the picture are dropped, but x still advances, so later codes land where
      // the encoder meant them.
      if (x < clip_->width && y < clip_->height) frame[RowStart(y) + x] = palette_[index];
      ++x;
    };
    size_t at = body;
    while (at + 2 <= end) {
      const unsigned char count = static_cast<unsigned char>(bytes_[at]);
      const unsigned char value = static_cast<unsigned char>(bytes_[at + 1]);
      at += 2;
      if (count > 0) {
        for (int i = 0; i < count; ++i) put(value);
        continue;
      }
      switch (value) {
        case 0:  // end of line
          x = 0;
          ++y;
          break;
        case 1:  // end of picture
          return true;
        case 2:  // move right and up
          if (at + 2 > end) return Fail("a cut move");
          x += static_cast<unsigned char>(bytes_[at]);
          y += static_cast<unsigned char>(bytes_[at + 1]);
          at += 2;
          break;
        default: {  // a run of literal pixels, padded to a word
          if (at + value > end) return Fail("a cut run");
          for (int i = 0; i < value; ++i) put(static_cast<unsigned char>(bytes_[at + i]));
          // A run of 3 takes 4 bytes. If the padding byte is missing at the end of the chunk, the
          // loop simply ends.
          at += value + (value & 1);
          break;
        }
      }
      // y never falls, so once past the last row nothing more can be painted and the rest is
      // skipped.
      if (y >= clip_->height) return true;
    }
    // A frame that runs out without an end code is accepted as it stands.
    return true;
  }

  const std::string& bytes_;
  AviClip* clip_;
  std::string* reason_;
  int streams_ = 0;
  bool haveFormat_ = false;
  uint16_t bits_ = 0;
  uint32_t compression_ = 0;
  bool topDown_ = false;
  // Filled only for 8-bit formats; 24-bit frames carry their colours themselves.
  std::vector<uint32_t> palette_;
};

}  // namespace

// On success the clip has a positive size and at least one frame, each of width times height
// pixels. On failure it is emptied again, so no half-read frames remain, and the reason is set.
bool ReadAviClip(const std::string& bytes, AviClip* clip, std::string* reason) {
  *clip = AviClip();
  Reader reader(bytes, clip, reason);
  if (reader.Read()) return true;
  *clip = AviClip();
  return false;
}

}  // namespace winsim
