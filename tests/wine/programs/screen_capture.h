#pragma once
// Pixels of a screen area, as the X server shows them.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct Capture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top to bottom

  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  Capture crop(const RECT& area) const;  // area relative to this capture
};

Capture captureScreen(const RECT& area);

// Draws `icon` at its default size onto a `width` x `height` field of `background`.
Capture renderIcon(HICON icon, int width, int height, uint32_t background);

// Sum of channel differences; the larger capture is compared on the smaller's area.
uint64_t difference(const Capture& a, const Capture& b);

bool savePng(const std::wstring& path, const Capture& image);
