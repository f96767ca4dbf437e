#pragma once
// Little-endian fields taken one after another from a bounded run of bytes.
// A read past the end yields zeros and marks the reader failed, so a parser
// can read a whole record and check once.

#include <cstddef>
#include <cstdint>
#include <string_view>

class ByteReader {
 public:
  ByteReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}

  bool failed() const { return failed_; }
  size_t remaining() const { return size_ - pos_; }

  uint16_t u16() { return static_cast<uint16_t>(little(2)); }
  uint32_t u32() { return static_cast<uint32_t>(little(4)); }
  uint64_t u64() { return little(8); }

  std::string_view bytes(size_t count) {
    if (!take(count)) return {};
    return std::string_view(reinterpret_cast<const char*>(data_ + pos_ - count), count);
  }

  void skip(size_t count) { take(count); }

 private:
  bool take(size_t count) {
    if (failed_ || count > remaining()) {
      failed_ = true;
      return false;
    }
    pos_ += count;
    return true;
  }

  uint64_t little(size_t width) {
    if (!take(width)) return 0;
    uint64_t value = 0;
    for (size_t i = width; i > 0; --i) value = (value << 8) | data_[pos_ - width + i - 1];
    return value;
  }

  const unsigned char* data_;
  size_t size_;
  size_t pos_ = 0;
  bool failed_ = false;
};
