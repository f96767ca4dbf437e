#pragma once
// The reader's error texts, worded as zip tools commonly word them.

#include <cstdint>
#include <string>

#include "platform/error.h"

inline Error notValidZip() { return Error("zip: not a valid zip file"); }
inline Error unsupportedCompression() { return Error("zip: unsupported compression algorithm"); }
inline Error unexpectedEnd() { return Error("unexpected EOF"); }
inline Error checksumMismatch() { return Error("zip: checksum error"); }
// `offset` counts the compressed bytes taken in when the damage showed.
inline Error corruptDeflate(uint64_t offset) {
  return Error("flate: corrupt input before offset " + std::to_string(offset));
}
