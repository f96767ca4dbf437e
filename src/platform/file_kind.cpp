/*
 * Classifies by testing in a fixed order: a reparse point tagged as symbolic link or mount point
 * is a link even when the directory bit is set, the directory bit then wins over the device bit
 * and other tags, and a dedup-tagged file falls through to regular.
 */
#include "platform/file_kind.h"

namespace {

// The Win32 values, spelled out so the rules can be checked off Windows.
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeDevice = 0x40;
constexpr uint32_t kAttributeReparsePoint = 0x400;
constexpr uint32_t kTagMountPoint = 0xA0000003;
constexpr uint32_t kTagSymlink = 0xA000000C;
constexpr uint32_t kTagDedup = 0x80000013;

}  // namespace

FileKind classifyFile(uint32_t attributes, uint32_t reparseTag) {
  const bool reparse = attributes & kAttributeReparsePoint;
  if (reparse && (reparseTag == kTagSymlink || reparseTag == kTagMountPoint)) return FileKind::Link;
  if (attributes & kAttributeDirectory) return FileKind::Directory;
  if (attributes & kAttributeDevice) return FileKind::Other;
  if (reparse && reparseTag != kTagDedup) return FileKind::Other;
  return FileKind::Regular;
}
