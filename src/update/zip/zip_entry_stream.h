#pragma once
// One entry's uncompressed bytes, held to the size and CRC-32 that the
// central directory declares for it.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/error.h"

struct z_stream_s;

class ZipEntryStream {
 public:
  enum class Method { stored, deflate };

  // `data` is the entry's compressed data as far as the archive holds it.
  static Result<ZipEntryStream> open(Method method, const unsigned char* data, size_t size,
                                     uint64_t declaredSize, uint32_t declaredCrc);
  ZipEntryStream(ZipEntryStream&&) noexcept;
  ZipEntryStream& operator=(ZipEntryStream&&) noexcept;
  ~ZipEntryStream();

  // Reads up to `size` bytes (size > 0). Gives 0 only once the whole entry has
  // been read and its size and CRC-32 agree; a failure repeats on later calls.
  Result<size_t> read(unsigned char* buffer, size_t size);

 private:
  struct InflaterEnd {
    void operator()(z_stream_s* stream) const;
  };

  ZipEntryStream(const unsigned char* data, size_t size, uint64_t declaredSize,
                 uint32_t declaredCrc);
  // The next decoded bytes, 0 at the end of the compressed data.
  Result<size_t> decode(unsigned char* buffer, size_t size);
  Result<size_t> inflateSome(unsigned char* buffer, size_t size);
  Result<size_t> fail(Error error);

  const unsigned char* input_;
  size_t inputSize_;
  size_t inputTaken_ = 0;
  std::unique_ptr<z_stream_s, InflaterEnd> inflater_;  // null for stored data
  bool inflateEnded_ = false;
  uint64_t declaredSize_;
  uint32_t declaredCrc_;
  uint64_t produced_ = 0;
  uint32_t crc_ = 0;
  bool verified_ = false;
  Status failure_;
};
