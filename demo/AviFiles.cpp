/*
 * Builds an AVI clip in memory as a byte string, from the innermost piece outwards, since each
 * chunk states the length of its finished body. Callers encode each picture with PlainFrame or
 * RleFrame and put the results in the spec. MakeAviClip wraps those bytes unchanged, so the spec's
 * rle flag must match the encoder used.
 */
#include "AviFiles.h"

namespace demo {
namespace {

void Put32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void Put16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>(value >> 8));
}

std::string Chunk(const char* code, const std::string& body) {
  std::string out(code, 4);
  Put32(out, static_cast<uint32_t>(body.size()));
  out += body;
  // The pad byte keeps the next chunk at an even offset and is not counted in the size: a 5-byte
  // body is stored with size 5 and takes 14 bytes.
  if (body.size() & 1) out.push_back('\0');
  return out;
}

std::string List(const char* type, const std::string& body) {
  return Chunk("LIST", std::string(type, 4) + body);
}

std::string StreamHeader(const char* type) {
  std::string body(type, 4);
  body.append(52, '\0');
  return Chunk("strh", body);
}

}  // namespace

std::string PlainFrame(const FramePixels& pixels, int width, int height) {
  // Rounds up to a multiple of four: width 5 gives stride 8, so three zero bytes end each row.
  const int stride = (width + 3) / 4 * 4;
  std::string out;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) out.push_back(static_cast<char>(pixels[y * width + x]));
    out.append(static_cast<size_t>(stride - width), '\0');
  }
  return out;
}

std::string RleFrame(const FramePixels& pixels, int width, int height) {
  std::string out;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width;) {
      const uint8_t colour = pixels[y * width + x];
      // The count is stored in one byte, so 300 equal pixels become runs of 255 and 45.
      int run = 1;
      while (x + run < width && run < 255 && pixels[y * width + x + run] == colour) ++run;
      out.push_back(static_cast<char>(run));
      out.push_back(static_cast<char>(colour));
      x += run;
    }
    // Zero, zero ends a row. The explicit length is needed because a string made from the bare
    // literal would stop at its first zero byte.
    out += std::string("\0\0", 2);
  }
  out += std::string("\0\1", 2);
  return out;
}

std::string MakeAviClip(const AviClipSpec& spec) {
  std::string main;
  Put32(main, spec.microSecondsPerFrame);
  main.append(52, '\0');

  std::string format;
  Put32(format, 40);
  Put32(format, static_cast<uint32_t>(spec.width));
  Put32(format, static_cast<uint32_t>(spec.height));
  Put16(format, 1);
  Put16(format, 8);
  Put32(format, spec.rle ? 1 : 0);
  Put32(format, 0);
  Put32(format, 0);
  Put32(format, 0);
  Put32(format, 256);
  Put32(format, 0);
  for (int i = 0; i < 256; ++i) {
    const uint32_t grey = static_cast<uint32_t>(i) * 0x010101;
    // An index past the palette's end falls back to grey: 128 gives 0x808080.
    const uint32_t colour = static_cast<size_t>(i) < spec.palette.size() ? spec.palette[i] : grey;
    // Stored blue, green, red and a reserved byte.
    for (int shift : {0, 8, 16}) format.push_back(static_cast<char>((colour >> shift) & 0xff));
    format.push_back('\0');
  }

  std::string header =
      Chunk("avih", main) + List("strl", StreamHeader("vids") + Chunk("strf", format));
  if (spec.withSound) header += List("strl", StreamHeader("auds"));
  std::string movie;
  for (const std::string& frame : spec.frames) movie += Chunk(spec.rle ? "00dc" : "00db", frame);
  const std::string body = "AVI " + List("hdrl", header) + List("movi", movie);
  std::string out("RIFF");
  Put32(out, static_cast<uint32_t>(body.size()));
  return out + body;
}

}  // namespace demo
