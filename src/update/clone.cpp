/*
 * Copies the application tree into the staging directory through the CloneFileSystem operations.
 * StagingWalk goes depth first: it lists a directory, recreates it, then visits its sorted
 * entries, classifying each without following links. Regular files are copied chunk by chunk into
 * newly created files through one shared buffer. A link, any other kind of entry, or any failed
 * operation stops the walk and leaves whatever was copied so far. copyFile performs the same
 * single-file copy with a buffer of its own.
 */
#include "update/clone.h"

#include <algorithm>
#include <memory>

#include "update/cleanup.h"
#include "update/path.h"
#include "update/update_error.h"

namespace {

// A big file takes few calls; memory stays flat whatever the file sizes.
constexpr size_t kChunkSize = 1 << 20;
// Owner-only permissions for everything the copy creates.
constexpr unsigned kDirectoryPermission = 0700;
constexpr unsigned kFilePermission = 0600;

Status copyBytes(OpenedFile& source, OpenedFile& target, char* buffer) {
  for (;;) {
    const Result<size_t> count = source.read(buffer, kChunkSize);
    if (!count) return count.error();
    if (*count == 0) return {};
    if (Status err = target.write(buffer, *count)) return err;
  }
}

// `buffer` holds kChunkSize bytes.
Status copyFileThrough(const CloneFileSystem& fs, const std::string& from, const std::string& to,
                       unsigned permission, char* buffer) {
  Result<OpenedFile> source = fs.openForReading(from);
  if (!source) return source.error();
  // The destructor runs the close, so the source is closed whether creating, copying or closing
  // the target fails.
  Cleanup closeSource;  // on every way out; its result does not matter
  closeSource.add([&] { source->close(); });
  Result<OpenedFile> target = fs.createNewFile(to, permission);
  if (!target) return target.error();
  const Status copied = copyBytes(*source, *target, buffer);
  const Status closed = target->close();
  // The target is closed even after a failed copy. A copy error wins, and a close error is
  // reported only when the copy succeeded.
  return copied ? copied : closed;
}

class StagingWalk {
 public:
  StagingWalk(const CloneFileSystem& fs, const std::string& source, const std::string& stageDir)
      : fs_(fs), source_(source), stageDir_(stageDir) {}

  Status run() {
    const Result<FileKind> kind = fs_.statNoFollow(source_);
    if (!kind) return kind.error();
    return walk(source_, ".", *kind);
  }

 private:
  // A directory is listed before its visit, and its whole tree is done
  // before the next entry of its parent.
  Status walk(const std::string& path, const std::string& relative, FileKind kind) {
    if (kind != FileKind::Directory) return visit(relative, path, kind);
    // The listing comes first, so an unreadable directory leaves no empty copy behind.
    Result<std::vector<std::string>> names = fs_.listDirectory(path);
    if (!names) return names.error();
    if (Status err = visit(relative, path, kind)) return err;
    // Byte order: capitals before small letters.
    std::sort(names->begin(), names->end());
    for (const std::string& name : *names) {
      const std::string child = joinPath({path, name});
      const Result<FileKind> childKind = fs_.statNoFollow(child);
      if (!childKind) return childKind.error();
      // The root is ".", so its children get bare names such as "lib", and their children get
      // names such as "lib\\x.js".
      const std::string childRelative = relative == "." ? name : relative + "\\" + name;
      if (Status err = walk(child, childRelative, *childKind)) return err;
    }
    return {};
  }

  Status visit(const std::string& relative, const std::string& path, FileKind kind) {
    // For the root, "." joins and cleans to stageDir itself.
    const std::string target = joinPath({stageDir_, relative});
    switch (kind) {
      case FileKind::Link:
        return errorf("지원하지 않는 링크: %s", {relative});
      case FileKind::Directory:
        return fs_.makeDirectories(target, kDirectoryPermission);
      case FileKind::Regular:
        return copyFileThrough(fs_, path, target, kFilePermission, buffer_.get());
      case FileKind::Other:
        break;
    }
    return errorf("지원하지 않는 파일: %s", {relative});
  }

  const CloneFileSystem& fs_;
  // These are references, so the walk must not outlive the strings passed to the constructor;
  // clone uses it within one expression.
  const std::string& source_;
  const std::string& stageDir_;
  // One buffer for every file: a fresh one each time costs its pages again.
  const std::unique_ptr<char[]> buffer_{new char[kChunkSize]};
};

}  // namespace

Status copyFile(const CloneFileSystem& fs, const std::string& from, const std::string& to,
                unsigned permission) {
  const std::unique_ptr<char[]> buffer(new char[kChunkSize]);
  return copyFileThrough(fs, from, to, permission, buffer.get());
}

Status clone(const CloneFileSystem& fs, const std::string& source, const std::string& stageDir) {
  return StagingWalk(fs, source, stageDir).run();
}
