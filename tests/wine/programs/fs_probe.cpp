// Drives the wizard's own file operations from inside the prefix, so that
// many cases cost one Wine start.
//   fs_probe INFILE OUTFILE
// INFILE holds one command a line, its fields separated by tabs (UTF-8);
// OUTFILE gets one JSON line a command: {"value": ...} or {"error": ...}.
//   stat PATH                     statNoFollow: link, directory, regular or other
//   list PATH                     listDirectory: the names sorted, joined by "/"
//   mkdirs PATH                   makeDirectories
//   remove PATH                   removeTree
//   rename FROM TO                renamePath
//   read PATH                     readWholeFile: the bytes in hex
//   create PATH PERM HEX          createNewFile (PERM octal), write, close
//   truncate PATH PERM HEX        createOrTruncateFile, write, close
//   tempdir                       temporaryDirectory
//   tempfile DIR PREFIX SUFFIX    createTempFile with 0600; its path
//   attributes PATH               GetFileAttributesW in hex, as a check of results

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/win/wide.h"
#include "support.h"

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
  }
  return bytes;
}

std::string toHex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : bytes) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

std::string value(const std::string& text) { return "{\"value\": " + jsonString(toWide(text)) + "}"; }
std::string error(const Error& err) { return "{\"error\": " + jsonString(toWide(err.text())) + "}"; }
std::string status(const Status& err) { return err ? error(*err) : value(""); }

Status writeAndClose(Result<File> file, const std::string& hex) {
  if (!file) return file.error();
  const std::string bytes = fromHex(hex);
  if (Status err = file->write(bytes.data(), bytes.size())) return err;
  return file->close();
}

std::string kindName(FileKind kind) {
  switch (kind) {
    case FileKind::Link: return "link";
    case FileKind::Directory: return "directory";
    case FileKind::Regular: return "regular";
    case FileKind::Other: break;
  }
  return "other";
}

std::string run(const std::vector<std::string>& c) {
  const std::string& op = c[0];
  const auto arg = [&](size_t i) { return i < c.size() ? c[i] : std::string(); };
  const unsigned permission = static_cast<unsigned>(std::strtoul(arg(2).c_str(), nullptr, 8));
  if (op == "stat") {
    const Result<FileKind> kind = statNoFollow(arg(1));
    return kind ? value(kindName(*kind)) : error(kind.error());
  }
  if (op == "list") {
    Result<std::vector<std::string>> names = listDirectory(arg(1));
    if (!names) return error(names.error());
    std::sort(names->begin(), names->end());
    std::string joined;
    for (const std::string& name : *names) joined += (joined.empty() ? "" : "/") + name;
    return value(joined);
  }
  if (op == "mkdirs") return status(makeDirectories(arg(1)));
  if (op == "remove") {
    removeTree(arg(1));
    return value("");
  }
  if (op == "rename") return status(renamePath(arg(1), arg(2)));
  if (op == "read") {
    const Result<std::string> bytes = readWholeFile(arg(1));
    return bytes ? value(toHex(*bytes)) : error(bytes.error());
  }
  if (op == "create") return status(writeAndClose(createNewFile(arg(1), permission), arg(3)));
  if (op == "truncate") return status(writeAndClose(createOrTruncateFile(arg(1), permission), arg(3)));
  if (op == "tempdir") {
    const Result<std::string> dir = temporaryDirectory();
    return dir ? value(*dir) : error(dir.error());
  }
  if (op == "tempfile") {
    Result<TempFile> file = createTempFile(arg(1), arg(2), arg(3), 0600);
    return file ? value(file->path) : error(file.error());
  }
  if (op == "attributes") {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%lx", GetFileAttributesW(toWide(arg(1)).c_str()));
    return value(hex);
  }
  return error(Error("unknown command " + op));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::string input;
  if (argc != 3 || !readFileBytes(argv[1], input)) return 2;
  std::string output;
  for (const std::string& line : split(input, '\n')) {
    if (!line.empty()) output += run(split(line, '\t')) + "\n";
  }
  return writeFileBytes(argv[2], output) ? 0 : 1;
}
