#pragma once
// The update payload: the zip archive of the application's new files. The
// build writes it and links it into the program as read-only data, so it is
// read where it lies and never copied out whole.

#include <cstddef>
#include <cstdint>

extern "C" {
extern const std::uint8_t payloadArchive[];
extern const std::size_t payloadArchiveSize;
}
