#pragma once
// Whole-file reading and writing for the payload's build tools.

#include <cstdio>
#include <string>

inline bool readFile(const std::string& path, std::string& content) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[65536];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, count);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

// A file that could not be written in full is removed, so that the build
// never takes a half-written output for a finished one.
inline bool writeFile(const std::string& path, const std::string& content) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  if (std::fclose(file) != 0 || !written) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}

// Appends little-endian integers, the byte order of both zip and ICO.
inline void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}

inline void put32(std::string& out, unsigned long value) {
  put16(out, value & 0xffff);
  put16(out, (value >> 16) & 0xffff);
}
