/*
 * Implements File on a system handle: opening with chosen access and creation rules, chunked reads
 * and writes, and a close that reports its error.
 */
#include <algorithm>
#include <utility>

#include "platform/fs.h"
#include "platform/win/open_handle.h"
#include "platform/win/system_error.h"

namespace {

// ReadFile and WriteFile take 32-bit sizes.
constexpr size_t kLargestTransfer = 1u << 30;

Result<File> openFile(const std::string& path, DWORD access, DWORD disposition, DWORD flags,
                      bool truncate = false) {
  const HANDLE handle = openHandle(path, access, disposition, flags);
  if (handle == INVALID_HANDLE_VALUE) return pathError("open", path, GetLastError());
  // Wrapped before truncating so that a failed truncation still closes the handle through the
  // destructor.
  File file(path, handle);
  // A fresh handle stands at offset 0, so this cuts the file to nothing.
  if (truncate && !SetEndOfFile(handle)) return pathError("truncate", path, GetLastError());
  return file;
}

}  // namespace

File::File(File&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, nullptr)) {}

// The handle held before is closed before the other's is taken; self-assignment changes nothing.
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) CloseHandle(handle_);
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

File::~File() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

// One call reads at most 1 GiB and may give fewer bytes; end of file and a closed pipe writer both
// come back as 0 bytes.
Result<size_t> File::read(char* buffer, size_t size) {
  DWORD count = 0;
  if (!ReadFile(handle_, buffer, static_cast<DWORD>(std::min(size, kLargestTransfer)), &count,
                nullptr)) {
    const DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return size_t{0};
    return pathError("read", path_, code);
  }
  return size_t{count};
}

Status File::write(const char* data, size_t size) {
  while (size > 0) {
    DWORD count = 0;
    if (!WriteFile(handle_, data, static_cast<DWORD>(std::min(size, kLargestTransfer)), &count,
                   nullptr)) {
      return pathError("write", path_, GetLastError());
    }
    // A call that writes nothing would otherwise loop forever.
    if (count == 0) return Error("write " + path_ + ": short write");
    data += count;
    size -= count;
  }
  return {};
}

Status File::close() {
  // The handle is cleared before its close is judged, so the destructor never closes it a second
  // time.
  if (!CloseHandle(std::exchange(handle_, nullptr))) return pathError("close", path_, GetLastError());
  return {};
}

Result<File> openForReading(const std::string& path) {
  // Only existing files; the flag hints that reads go front to back.
  return openFile(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
}

Result<File> createNewFile(const std::string& path, unsigned permission) {
  // CREATE_NEW fails when the path already exists.
  return openFile(path, GENERIC_WRITE, CREATE_NEW, creationAttributes(permission));
}

Result<File> createOrTruncateFile(const std::string& path, unsigned permission) {
  // OPEN_ALWAYS and truncating, because CREATE_ALWAYS refuses an existing
  // hidden file.
  return openFile(path, GENERIC_WRITE, OPEN_ALWAYS, creationAttributes(permission), true);
}
