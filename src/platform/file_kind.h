#pragma once
// What a directory entry is, as the staging copy sees it.

#include <cstdint>

enum class FileKind { Link, Directory, Regular, Other };

// From the entry's attributes (taken without following links) and, for a
// reparse point, its tag. Symbolic links and junctions are links; a
// directory with any other tag is a directory; a deduplicated file is
// regular; any other reparse file, and devices, are other.
FileKind classifyFile(uint32_t attributes, uint32_t reparseTag);
