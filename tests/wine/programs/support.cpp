/*
 * Gives the test programs a few shared helpers: finding files next to the running executable,
 * reading, writing and appending whole files, building JSON fragments, and splitting and quoting
 * Windows command lines. jsonString turns each UTF-16 unit or surrogate pair into UTF-8 through
 * appendUtf8, and environmentJson runs both the name and the value of every entry through it.
 * writeFileBytes and appendFileBytes share putFileBytes and differ only in the creation
 * disposition. codeFromFile chains besideSelf, readFileBytes and parseCode, so a missing or
 * unreadable file falls back at either step.
 */
#include "support.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

// When the path is cut short, GetModuleFileNameW returns the full buffer size, so only a length
// below the size means the path is complete; otherwise the buffer doubles, for example from 260 to
// 520, and the call is tried again.
std::wstring besideSelf(const wchar_t* name) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  // Keeps everything up to and including the last separator. With no separator, npos + 1 wraps to
  // 0 and only `name` is returned.
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + name;
}

// The caller's string is cleared only once the file opens, so a failed open leaves it untouched.
// FILE_SHARE_WRITE lets a log that another process still holds open be read.
bool readFileBytes(const std::wstring& path, std::string& bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char buffer[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return ok;
}

// Success needs a single WriteFile to take every byte. CREATE_ALWAYS truncates the file;
// OPEN_ALWAYS creates the file if needed and then moves to its end, so each call adds after the
// bytes already there.
static bool putFileBytes(const std::wstring& path, const std::string& bytes, DWORD disposition) {
  const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  if (disposition == OPEN_ALWAYS) SetFilePointer(file, 0, nullptr, FILE_END);
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok;
}

bool writeFileBytes(const std::wstring& path, const std::string& bytes) {
  return putFileBytes(path, bytes, CREATE_ALWAYS);
}

bool appendFileBytes(const std::wstring& path, const std::string& bytes) {
  return putFileBytes(path, bytes, OPEN_ALWAYS);
}

// Picks 1 to 4 bytes by code point range. For example, 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80
// | 0x29). It does not reject surrogates; jsonString keeps them out.
static void appendUtf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string jsonString(const std::wstring& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    // A pair such as D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is encoded
    // as four bytes.
    const unsigned long unit = static_cast<unsigned short>(text[i]);
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    if (high && i + 1 < text.size()) {
      const unsigned long low = static_cast<unsigned short>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    if (unit == '"' || unit == '\\') {
      out += '\\';
      out += static_cast<char>(unit);
    } else if (unit < 0x20 || (unit >= 0xD800 && unit <= 0xDFFF)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04lx", unit);
      out += escape;
    } else {
      appendUtf8(out, unit);
    }
  }
  return out + "\"";
}

std::string environmentJson() {
  wchar_t* const block = GetEnvironmentStringsW();
  std::string out = "{";
  bool first = true;
  // The block is a run of NUL-terminated entries that ends with an empty one, so each step jumps
  // past the terminator of the current entry.
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    // Names may begin with '=' (the per-drive folders), so look past it.
    const wchar_t* equals = wcschr(entry + 1, L'=');
    const std::wstring name = equals ? std::wstring(entry, equals) : std::wstring(entry);
    const std::wstring value = equals ? std::wstring(equals + 1) : std::wstring();
    if (!first) out += ", ";
    first = false;
    out += jsonString(name) + ": " + jsonString(value);
  }
  FreeEnvironmentStringsW(block);
  return out + "}";
}

std::string handleKindJson(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return "\"none\"";
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: return "\"disk\"";
    case FILE_TYPE_CHAR: return "\"char\"";
    case FILE_TYPE_PIPE: return "\"pipe\"";
    default: return "\"unknown\"";
  }
}

std::string startupFieldsJson() {
  STARTUPINFOW startup{};
  GetStartupInfoW(&startup);
  return "\"startup_flags\": " + std::to_string(startup.dwFlags) +
         ", \"show_window\": " + std::to_string(startup.wShowWindow);
}

// If CommandLineToArgvW fails, argv is null and the result is an empty vector.
std::vector<std::wstring> splitCommandLine(const wchar_t* commandLine) {
  int count = 0;
  wchar_t** const argv = CommandLineToArgvW(commandLine, &count);
  std::vector<std::wstring> arguments;
  for (int i = 0; argv && i < count; ++i) arguments.emplace_back(argv[i]);
  LocalFree(argv);
  return arguments;
}

std::wstring quoteArgument(const std::wstring& argument) {
  // An empty argument still gets a pair of quotes, so it survives as an argument of its own.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only when a quote follows them.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// strtoull with base 0 also reads a leading 0 as octal. Text after the number, such as a newline,
// is ignored, and the value is cut down to unsigned long.
unsigned long parseCode(const std::string& text, unsigned long fallback) {
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(begin, &end, 0);
  return end == begin ? fallback : static_cast<unsigned long>(value);
}

unsigned long codeFromFile(const wchar_t* name, unsigned long fallback) {
  std::string text;
  return readFileBytes(besideSelf(name), text) ? parseCode(text, fallback) : fallback;
}
