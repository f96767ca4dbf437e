// Build tool: packs square PNG images into one Windows icon file, each image
// stored as PNG, in the order given. Only 8-bit RGBA images (32 bits per
// pixel) of up to 256 pixels are taken, so that every entry says the truth.
//
// make_ico <output.ico> <png>...

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "tool_files.h"

namespace {

const std::string pngSignature = "\x89PNG\r\n\x1a\n";

uint32_t bigEndian32(const std::string& data, size_t at) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(data[at])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(data[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(data[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(data[at + 3]));
}

// The side length of a square RGBA PNG, or 0 for anything else. The header
// chunk must come first: signature, length 13, "IHDR", width, height, depth, colour type.
uint32_t squareRgbaSide(const std::string& png) {
  if (png.size() < 33 || png.compare(0, 8, pngSignature) != 0) return 0;
  if (bigEndian32(png, 8) != 13 || png.compare(12, 4, "IHDR") != 0) return 0;
  const uint32_t width = bigEndian32(png, 16);
  const uint32_t height = bigEndian32(png, 20);
  const int bitDepth = static_cast<unsigned char>(png[24]);
  const int colourType = static_cast<unsigned char>(png[25]);
  if (width != height || width == 0 || width > 256 || bitDepth != 8 || colourType != 6) return 0;
  return width;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "make_ico: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc - 2 > 255) return fail("usage: make_ico <output.ico> <png>...");
  const int count = argc - 2;

  std::string directory;
  put16(directory, 0);  // reserved
  put16(directory, 1);  // type: icon
  put16(directory, count);
  std::string images;
  const size_t dataStart = 6 + 16 * static_cast<size_t>(count);
  std::set<uint32_t> sides;
  for (int i = 2; i < argc; ++i) {
    std::string png;
    if (!readFile(argv[i], png)) return fail(std::string("cannot read ") + argv[i]);
    const uint32_t side = squareRgbaSide(png);
    if (side == 0) return fail(std::string("not a square 8-bit RGBA PNG of up to 256: ") + argv[i]);
    if (!sides.insert(side).second) return fail(std::string("repeated size: ") + argv[i]);
    directory += static_cast<char>(side == 256 ? 0 : side);  // 0 stands for 256
    directory += static_cast<char>(side == 256 ? 0 : side);
    directory += '\0';  // no palette
    directory += '\0';  // reserved
    put16(directory, 1);   // colour planes
    put16(directory, 32);  // bits per pixel
    put32(directory, png.size());
    put32(directory, dataStart + images.size());
    images += png;
  }
  if (!writeFile(argv[1], directory + images)) return fail(std::string("cannot write ") + argv[1]);
  return 0;
}
