/*
 * Turns pictures drawn as text rows into complete BMP files held in memory. One function hands out
 * the constant table of drawings; the other takes the rows of one drawing, checks their shape and
 * builds the file front to back: file header, info header, then pixels. A local helper appends the
 * header numbers byte by byte, so the result does not depend on the byte order of the host.
 * Nothing here touches the disk, and a bad shape is reported only by an empty string.
 */
#include "LanguagePictures.h"

#include <cstdint>

namespace demo {
namespace {

// Appends the low size bytes of value, lowest first: 3318 (0x0CF6) with size 4 gives F6 0C 00 00.
// Higher bytes are dropped without notice, and size must not exceed 4, since a 32-bit value cannot
// be shifted by 32 or more.
void PutLittleEndian(std::string& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
}

}  // namespace

// The list draws a picture as a glyph (its black pixels in the text colour), so the flags are
// told apart by their pattern: the German bands as solid, chequered and empty, the British
// crosses as lines.
const std::vector<LanguagePicture>& LanguagePictures() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference. Rows of one picture must stay equally long when edited, or BmpFile returns an empty
  // string for it.
  static const std::vector<LanguagePicture> pictures = {
      {"de",
       {
           "...................................................................",
           "...................................................................",
           ".####################..............................................",
           ".####################..............................................",
           ".####################....####..#####.#...#.#####..###...###..#...#.",
           ".####################....#...#.#.....#...#...#...#...#.#...#.#...#.",
           ".#.#.#.#.#.#.#.#.#.##....#...#.#.....#...#...#...#.....#.....#...#.",
           ".##.#.#.#.#.#.#.#.#.#....#...#.####..#...#...#....###..#.....#####.",
           ".#.#.#.#.#.#.#.#.#.##....#...#.#.....#...#...#.......#.#.....#...#.",
           ".##.#.#.#.#.#.#.#.#.#....#...#.#.....#...#...#...#...#.#...#.#...#.",
           ".#..................#....####..#####..###....#....###...###..#...#.",
           ".#..................#..............................................",
           ".#..................#..............................................",
           ".####################..............................................",
           "...................................................................",
           "...................................................................",
       }},
      {"en",
       {
           "...................................................................",
           "...................................................................",
           ".####################..............................................",
           ".#.#......##......#.#..............................................",
           ".#..##....##....##..#....#####.#...#..###..#......###...###..#...#.",
           ".#....##..##..##....#....#.....##..#.#...#.#.......#...#...#.#...#.",
           ".#......#.##.#......#....#.....#.#.#.#.....#.......#...#.....#...#.",
           ".####################....####..#..##.#.###.#.......#....###..#####.",
           ".####################....#.....#...#.#...#.#.......#.......#.#...#.",
           ".#......#.##.#......#....#.....#...#.#...#.#.......#...#...#.#...#.",
           ".#....##..##..##....#....#####.#...#..###..#####..###...###..#...#.",
           ".#..##....##....##..#..............................................",
           ".#.#......##......#.#..............................................",
           ".####################..............................................",
           "...................................................................",
           "...................................................................",
       }},
  };
  return pictures;
}

std::string BmpFile(const std::vector<std::string>& rows) {
  if (rows.empty() || rows[0].empty()) return std::string();
  const size_t width = rows[0].size();
  // The header holds a single width for all rows, so a ragged drawing cannot be stored.
  for (const std::string& row : rows)
    if (row.size() != width) return std::string();
  // BMP rows are padded to a multiple of four bytes. A row of 67 pixels takes 201 bytes, which
  // (201 + 3) / 4 * 4 rounds up to 204; 16 such rows make 3264 pixel bytes and a file of 3318.
  const uint32_t rowBytes = static_cast<uint32_t>((width * 3 + 3) / 4 * 4);
  const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(rows.size());
  const uint32_t headerBytes = 14 + 40;
  std::string bytes = "BM";
  PutLittleEndian(bytes, headerBytes + pixelBytes, 4);
  PutLittleEndian(bytes, 0, 4);
  // Offset of the pixels: they follow the two headers directly, as a 24-bit picture needs no
  // colour table.
  PutLittleEndian(bytes, headerBytes, 4);
  PutLittleEndian(bytes, 40, 4);
  PutLittleEndian(bytes, static_cast<uint32_t>(width), 4);
  PutLittleEndian(bytes, static_cast<uint32_t>(rows.size()), 4);  // positive: bottom row first
  PutLittleEndian(bytes, 1, 2);                                   // planes
  PutLittleEndian(bytes, 24, 2);                                  // bits per pixel
  PutLittleEndian(bytes, 0, 4);                                   // no compression
  PutLittleEndian(bytes, pixelBytes, 4);
  PutLittleEndian(bytes, 2835, 4);  // 72 dots per inch, in dots per metre
  PutLittleEndian(bytes, 2835, 4);
  PutLittleEndian(bytes, 0, 4);
  PutLittleEndian(bytes, 0, 4);
  // The positive height promises the bottom row first, while the drawing has its top row first,
  // hence the reverse walk.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    const size_t start = bytes.size();
    // Blue, green and red get the same value, so their order does not matter for black and white.
    for (char pixel : *row) bytes.append(3, pixel == '#' ? '\0' : '\xff');
    // Fills the row up to rowBytes, three zero bytes for 67 pixels; without them each following
    // row would be read shifted.
    bytes.append(rowBytes - (bytes.size() - start), '\0');
  }
  return bytes;
}

}  // namespace demo
