#pragma once
// The archives that Info-ZIP zip and Python's zipfile wrote
// (tests/fixtures/zip/make_fixtures.sh) and the members they hold.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// A file of this repository, by its path from the repository's root; "" when
// it cannot be read.
inline std::string readRepositoryFile(const std::string& path) {
  const std::string here = __FILE__;
  const std::string root = here.substr(0, here.rfind("/tests/unit/") + 1);
  std::string bytes;
  if (FILE* f = std::fopen((root + path).c_str(), "rb")) {
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, got);
    std::fclose(f);
  }
  return bytes;
}

inline std::string readZipFixture(const std::string& name) {
  return readRepositoryFile("tests/fixtures/zip/" + name);
}

inline std::string fixtureText() {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "Wrenbarrow line " + std::to_string(i) + "\n";
  return text;
}

inline std::string fixtureNoise() {
  std::string bytes;
  unsigned long x = 1;
  for (int i = 0; i < 4096; ++i) {
    x = (x * 1103515245 + 12345) & 0x7FFFFFFF;
    bytes += static_cast<char>((x >> 16) & 0xFF);
  }
  return bytes;
}

inline std::string fixtureKorean() {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "안녕하세요\n";
  return text;
}

// Name and content of each member, in the order the writers were given them.
inline std::vector<std::pair<std::string, std::string>> fixtureMembers() {
  return {{"empty", ""},
          {"text.txt", fixtureText()},
          {"noise.bin", fixtureNoise()},
          {"한글 이름.txt", fixtureKorean()}};
}
