#include "update/zip/zip_entry_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "update/zip/zip_errors.h"

namespace {

// zlib counts in 32-bit lengths; no single step asks for more than this.
constexpr size_t maxStep = size_t{1} << 30;

}  // namespace

void ZipEntryStream::InflaterEnd::operator()(z_stream_s* stream) const {
  inflateEnd(stream);
  delete stream;
}

ZipEntryStream::ZipEntryStream(const unsigned char* data, size_t size, uint64_t declaredSize,
                               uint32_t declaredCrc)
    : input_(data), inputSize_(size), declaredSize_(declaredSize), declaredCrc_(declaredCrc) {}

ZipEntryStream::ZipEntryStream(ZipEntryStream&&) noexcept = default;
ZipEntryStream& ZipEntryStream::operator=(ZipEntryStream&&) noexcept = default;
ZipEntryStream::~ZipEntryStream() = default;

Result<ZipEntryStream> ZipEntryStream::open(Method method, const unsigned char* data, size_t size,
                                            uint64_t declaredSize, uint32_t declaredCrc) {
  ZipEntryStream stream(data, size, declaredSize, declaredCrc);
  if (method == Method::deflate) {
    // Owned by the stream only once initialised: inflateEnd must not see a
    // stream that inflateInit2 refused.
    auto* inflater = new z_stream_s();
    if (inflateInit2(inflater, -MAX_WBITS) != Z_OK) {
      delete inflater;
      return Error("flate: out of memory");
    }
    stream.inflater_.reset(inflater);
  }
  return stream;
}

Result<size_t> ZipEntryStream::fail(Error error) {
  failure_ = error;
  return error;
}

Result<size_t> ZipEntryStream::read(unsigned char* buffer, size_t size) {
  if (failure_) return *failure_;
  if (verified_) return size_t{0};
  // At most one byte beyond the declared size is asked for: enough to tell
  // that the data runs longer without taking in more of it.
  const uint64_t room = declaredSize_ - produced_;
  const size_t wanted = std::min(room < size ? static_cast<size_t>(room) + 1 : size, maxStep);
  Result<size_t> got = decode(buffer, wanted);
  if (!got) return fail(got.error());
  if (*got > 0) {
    produced_ += *got;
    if (produced_ > declaredSize_) return fail(notValidZip());
    crc_ = static_cast<uint32_t>(crc32(crc_, buffer, static_cast<uInt>(*got)));
    return got;
  }
  if (produced_ != declaredSize_) return fail(unexpectedEnd());
  // A stored CRC of zero means the writer did not record one.
  if (declaredCrc_ != 0 && crc_ != declaredCrc_) return fail(checksumMismatch());
  verified_ = true;
  return size_t{0};
}

Result<size_t> ZipEntryStream::decode(unsigned char* buffer, size_t size) {
  if (inflater_) return inflateSome(buffer, size);
  const size_t count = std::min(size, inputSize_ - inputTaken_);
  if (count > 0) std::memcpy(buffer, input_ + inputTaken_, count);
  inputTaken_ += count;
  return count;
}

Result<size_t> ZipEntryStream::inflateSome(unsigned char* buffer, size_t size) {
  if (inflateEnded_) return size_t{0};
  z_stream_s& z = *inflater_;
  z.next_out = buffer;
  z.avail_out = static_cast<uInt>(size);
  for (;;) {
    if (z.avail_in == 0 && inputTaken_ < inputSize_) {
      const size_t step = std::min(inputSize_ - inputTaken_, maxStep);
      z.next_in = const_cast<unsigned char*>(input_ + inputTaken_);
      z.avail_in = static_cast<uInt>(step);
      inputTaken_ += step;
    }
    const int status = inflate(&z, Z_NO_FLUSH);
    const size_t produced = size - z.avail_out;
    if (status == Z_STREAM_END) {
      inflateEnded_ = true;
      return produced;
    }
    if (status == Z_MEM_ERROR) return Error("flate: out of memory");
    if (status != Z_OK && status != Z_BUF_ERROR) return corruptDeflate(inputTaken_ - z.avail_in);
    if (produced > 0) return produced;
    // No progress with all input given: the stream stops before its end.
    if (status == Z_BUF_ERROR && z.avail_in == 0 && inputTaken_ == inputSize_) {
      return unexpectedEnd();
    }
  }
}
