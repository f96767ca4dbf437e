/*
 * Turns screen areas and icons into buffers of 0x00RRGGBB pixels, compares them and saves them as
 * PNG. captureScreen and renderIcon both draw into a temporary DIB through withDib, which copies
 * the pixels out row by row from the top. crop cuts out a sub-rectangle, difference sums the
 * per-channel distances over the overlap, and savePng encodes an image with zlib.
 */
#include "screen_capture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include "support.h"

namespace {

// Runs `draw` on a top-down 32-bit DIB of the given size and returns its pixels.
template <typename Draw>
Capture withDib(int width, int height, Draw draw) {
  Capture out;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so row y starts at y * width, the layout that crop
  // indexes.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC memory = CreateCompatibleDC(nullptr);
  const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // When the DIB cannot be made, the result is an empty Capture with width 0.
  if (bitmap == nullptr) {
    DeleteDC(memory);
    return out;
  }
  const HGDIOBJ previous = SelectObject(memory, bitmap);
  draw(memory);
  // Finishes any pending GDI drawing before the bits are read.
  GdiFlush();
  out.width = width;
  out.height = height;
  const uint32_t* source = static_cast<const uint32_t*>(bits);
  out.pixels.assign(source, source + static_cast<size_t>(width) * height);
  // Clears the unused top byte so that only the colour channels take part in comparisons.
  for (uint32_t& pixel : out.pixels) pixel &= 0xFFFFFF;
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return out;
}

void putBigEndian(std::string& out, uint32_t value) {
  // Writes the most significant byte first; for example, 300 becomes 00 00 01 2C.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
  putBigEndian(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  // The CRC covers the chunk type and the data but not the length.
  putBigEndian(out, crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
}

}  // namespace

Capture Capture::crop(const RECT& area) const {
  Capture out;
  // Clamps the area to the image, and any part outside it is dropped; with no overlap the result
  // is empty.
  const int left = std::max<int>(area.left, 0), top = std::max<int>(area.top, 0);
  const int right = std::min<int>(area.right, width), bottom = std::min<int>(area.bottom, height);
  if (right <= left || bottom <= top) return out;
  out.width = right - left;
  out.height = bottom - top;
  for (int y = top; y < bottom; ++y)
    out.pixels.insert(out.pixels.end(), pixels.begin() + static_cast<size_t>(y) * width + left,
                      pixels.begin() + static_cast<size_t>(y) * width + right);
  return out;
}

Capture captureScreen(const RECT& area) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return {};
  const HDC screen = GetDC(nullptr);
  Capture out = withDib(width, height, [&](HDC memory) {
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  });
  ReleaseDC(nullptr, screen);
  return out;
}

Capture renderIcon(HICON icon, int width, int height, uint32_t background) {
  return withDib(width, height, [&](HDC memory) {
    // background is 0xRRGGBB; RGB reorders the channels into a COLORREF.
    const HBRUSH brush = CreateSolidBrush(RGB(background >> 16, (background >> 8) & 0xFF, background & 0xFF));
    const RECT all{0, 0, width, height};
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    // With zero sizes and DI_DEFAULTSIZE the icon is drawn at the system's default size from the
    // top-left, and anything beyond the DIB is clipped.
    DrawIconEx(memory, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
  });
}

uint64_t difference(const Capture& a, const Capture& b) {
  // Only the overlapping area is compared; for example, 0x102030 against 0x0F2032 adds 1 + 0 + 2 =
  // 3.
  const int width = std::min(a.width, b.width), height = std::min(a.height, b.height);
  uint64_t sum = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t p = a.at(x, y), q = b.at(x, y);
      for (int shift = 0; shift < 24; shift += 8)
        sum += static_cast<uint64_t>(std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)));
    }
  return sum;
}

bool savePng(const std::wstring& path, const Capture& image) {
  std::string raw;
  raw.reserve(static_cast<size_t>(image.height) * (image.width * 3 + 1));
  for (int y = 0; y < image.height; ++y) {
    // Every scanline starts with a filter-type byte.
    raw += '\0';  // filter: none
    for (int x = 0; x < image.width; ++x) {
      const uint32_t pixel = image.at(x, y);
      raw += static_cast<char>(pixel >> 16);
      raw += static_cast<char>(pixel >> 8);
      raw += static_cast<char>(pixel);
    }
  }
  // compressBound gives the worst-case size, and the buffer is then cut down to what compress2
  // reports.
  uLongf packedSize = compressBound(raw.size());
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 6) != Z_OK)
    return false;
  packed.resize(packedSize);

  std::string header;
  putBigEndian(header, static_cast<uint32_t>(image.width));
  putBigEndian(header, static_cast<uint32_t>(image.height));
  // Bit depth 8 and colour type 2, followed by the compression, filter and interlace bytes.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  // The fixed eight-byte PNG signature.
  std::string png = "\x89PNG\r\n\x1a\n";
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", packed);
  putChunk(png, "IEND", "");
  return writeFileBytes(path, png);
}
