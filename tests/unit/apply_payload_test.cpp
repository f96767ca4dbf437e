/*
 * Drives applyPayload with archives built per test, a fixture written by Python's zipfile, and the
 * embedded payload archive. A Stage records each write in order. The tests cover write order
 * following the archive, exact name matching, the declared-size limit before opening, repeated,
 * extra and missing names, and write and reader errors returned unchanged. Writes made before a
 * failure stay recorded, which shows how far each overlay got.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "payload/payload_archive.h"
#include "update/apply_payload.h"
#include "zip_builder.h"
#include "zip_fixtures.h"

namespace {

const std::string stageDir = "C:\\Local\\Wrenbarrow\\IntegratedApp\\resources\\app.stage-1";

// The staged files as the overlay wrote them, in order; one path can be made
// to fail.
struct Stage {
  std::vector<std::pair<std::string, std::string>> written;
  std::string failingPath;

  WriteStagedFile writer() {
    return [this](const std::string& path, std::string_view content) -> Status {
      // The failing path is refused before it is recorded, with text in the form of an OS open
      // error.
      if (path == failingPath) return Error("open " + path + ": Access is denied.");
      written.emplace_back(path, std::string(content));
      return {};
    };
  }

  std::vector<std::string> names() const {
    std::vector<std::string> result;
    // Strips the stage directory and its backslash. For example, stageDir + "\\main.js" gives
    // "main.js".
    for (const auto& file : written) result.push_back(file.first.substr(stageDir.size() + 1));
    return result;
  }

  Status apply(const std::string& archive) {
    return applyPayload(bytesOf(archive), archive.size(), stageDir, writer());
  }
};

// Each file gets a distinct text, so content written under the wrong name shows up.
std::string contentOf(std::string_view name) {
  return "new " + std::string(name) + " for 0.27.0\n";
}

// Entries follow payloadFiles' order, which begins main.js, domain.js, network.js, igd.js.
std::vector<ZipBuildEntry> payloadEntries() {
  std::vector<ZipBuildEntry> entries;
  for (std::string_view name : payloadFiles)
    entries.emplace_back(std::string(name), contentOf(name));
  return entries;
}

std::vector<std::string> namesOf(const std::vector<ZipBuildEntry>& entries) {
  std::vector<std::string> names;
  for (const ZipBuildEntry& e : entries) names.push_back(e.name);
  return names;
}

// Turns a status into text, with "<nil>" for success as in errorf's %v.
std::string textOf(const Status& status) { return status ? status->text() : "<nil>"; }

TEST(ApplyPayload, WritesTheTwelveFilesInAnyOrder) {
  std::vector<std::vector<ZipBuildEntry>> orders;
  orders.push_back(payloadEntries());
  orders.push_back(payloadEntries());
  std::reverse(orders.back().begin(), orders.back().end());
  orders.push_back(payloadEntries());
  // The third order is rotated by five. Its methods alternate by name length: an odd length is
  // stored, so "main.js" with 7 characters is stored, and an even length is deflated.
  std::rotate(orders.back().begin(), orders.back().begin() + 5, orders.back().end());
  for (ZipBuildEntry& e : orders.back()) e.method = e.name.size() % 2 ? 0 : 8;

  for (const auto& entries : orders) {
    Stage stage;
    ASSERT_EQ(textOf(stage.apply(buildZip(entries))), "<nil>");
    // Writes follow the archive's order, whatever it is.
    ASSERT_EQ(stage.names(), namesOf(entries));
    for (const auto& [path, content] : stage.written) {
      EXPECT_EQ(content, contentOf(path.substr(stageDir.size() + 1))) << path;
    }
  }
}

TEST(ApplyPayload, WritesAnArchiveOfPythonsZipfile) {
  const std::string archive = readZipFixture("python-payload.zip");
  Stage stage;
  ASSERT_EQ(textOf(stage.apply(archive)), "<nil>");
  // In this fixture, package.json is the seventh entry and holds eight repeated lines.
  ASSERT_EQ(stage.written.size(), 12u);
  EXPECT_EQ(stage.written[6].first, stageDir + "\\package.json");
  std::string expected;
  for (int i = 0; i < 8; ++i) expected += "content of package.json\n";
  EXPECT_EQ(stage.written[6].second, expected);
}

TEST(ApplyPayload, TheEmbeddedArchivePassesEveryRule) {
  Stage stage;
  ASSERT_EQ(textOf(applyPayload(payloadArchive, payloadArchiveSize, stageDir, stage.writer())),
            "<nil>");
  std::vector<std::string> names = stage.names();
  // The embedded archive's order is not fixed here, so names are compared as sorted sets.
  std::vector<std::string> expected(payloadFiles.begin(), payloadFiles.end());
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  const auto packageJson =
      std::find_if(stage.written.begin(), stage.written.end(),
                   [](const auto& file) { return file.first == stageDir + "\\package.json"; });
  ASSERT_NE(packageJson, stage.written.end());
  EXPECT_EQ(packageJson->second, readRepositoryFile("src/payload/app/package.json"));
}

TEST(ApplyPayload, EachCallStartsFromTheFullSetOfNames) {
  const std::string archive = buildZip(payloadEntries());
  // Both calls must succeed on the same archive. If the names seen by one call carried into the
  // next, the second run would meet every name as a repeat.
  for (int run = 0; run < 2; ++run) {
    Stage stage;
    EXPECT_EQ(textOf(stage.apply(archive)), "<nil>") << "run " << run;
  }
}

// The limit is judged on the declared size before the entry is opened: an
// accepted entry goes on to be read (and here fails there), a refused one
// never reaches the reader.
TEST(ApplyPayload, DeclaredSizeLimitIsCheckedBeforeTheEntryIsRead) {
  struct Case {
    uint64_t declaredSize;
    uint16_t method;
    bool zip64;
    std::string error;
  };
  const Case cases[] = {
      {10'000'000, 8, false, "unexpected EOF"},
      {10'000'001, 8, false, "잘못된 업데이트 파일"},
      {10'000'000, 12, false, "zip: unsupported compression algorithm"},
      {10'000'001, 12, false, "잘못된 업데이트 파일"},
      // Only the low 32 bits of this ZIP64 size are small.
      {0x100000010, 8, true, "잘못된 업데이트 파일"},
  };
  for (const Case& c : cases) {
    std::vector<ZipBuildEntry> entries = payloadEntries();
    ZipBuildEntry& firewall = entries[7];
    ASSERT_EQ(firewall.name, "firewall.exe");
    firewall.declaredSize = c.declaredSize;
    firewall.method = c.method;
    firewall.zip64 = c.zip64;
    // Moves firewall.exe from index 7 to the front, so nothing is written before it is judged.
    // That is why written must stay empty.
    std::rotate(entries.begin(), entries.begin() + 7, entries.begin() + 8);
    Stage stage;
    // 10,000,000 is accepted and then fails in the reader or at the unknown method, while
    // 10,000,001 is refused first. The ZIP64 case shows that the full 64-bit size is judged.
    EXPECT_EQ(textOf(stage.apply(buildZip(entries))), c.error) << c.declaredSize;
    EXPECT_TRUE(stage.written.empty());
  }
}

TEST(ApplyPayload, NamesOutsideTheSetAreRefusedBeforeAnythingIsRead) {
  // Each name is close to a payload name, as a directory, a path, a case or space variant, a name
  // with an embedded NUL, or an empty name. Each must be refused by exact comparison.
  const std::string names[] = {
      "app/",
      "app/main.js",
      "./main.js",
      "main.js/",
      "app\\main.js",
      "\\main.js",
      "MAIN.JS",
      "Main.js",
      "main.js ",
      " main.js",
      "main",
      "preload.js",
      std::string("main.js\0.txt", 12),
      "",
  };
  for (const std::string& name : names) {
    std::vector<ZipBuildEntry> entries = payloadEntries();
    // An unknown method shows that the entry was never opened.
    entries.insert(entries.begin() + 1, ZipBuildEntry(name, "x", 12));
    Stage stage;
    EXPECT_EQ(textOf(stage.apply(buildZip(entries))), "잘못된 업데이트 파일") << name;
    // Only main.js, placed before the bad entry, is written.
    EXPECT_EQ(stage.names(), std::vector<std::string>{"main.js"}) << name;
  }
}

TEST(ApplyPayload, RepeatedNameFailsAtItsSecondOccurrence) {
  std::vector<ZipBuildEntry> entries = payloadEntries();
  // The repeat sits third, after main.js and domain.js have been written.
  entries.insert(entries.begin() + 2, ZipBuildEntry("main.js", "a second main.js"));
  Stage stage;
  EXPECT_EQ(textOf(stage.apply(buildZip(entries))), "잘못된 업데이트 파일");
  EXPECT_EQ(stage.names(), (std::vector<std::string>{"main.js", "domain.js"}));
  // The first main.js keeps its content; the repeat is not written over it.
  EXPECT_EQ(stage.written[0].second, contentOf("main.js"));
}

TEST(ApplyPayload, ExtraEntryAfterTheTwelveFails) {
  std::vector<ZipBuildEntry> entries = payloadEntries();
  entries.emplace_back("extra.js", "thirteenth");
  Stage stage;
  EXPECT_EQ(textOf(stage.apply(buildZip(entries))), "잘못된 업데이트 파일");
  // All twelve writes stand when the thirteenth entry fails afterwards.
  EXPECT_EQ(stage.written.size(), 12u);
}

TEST(ApplyPayload, MissingNamesAreReportedAfterTheLastEntry) {
  std::vector<ZipBuildEntry> withoutTray = payloadEntries();
  withoutTray.pop_back();
  ASSERT_EQ(std::string(payloadFiles.back()), "tray.png");
  Stage stage;
  // The missing-file error comes only after all eleven present entries are written.
  EXPECT_EQ(textOf(stage.apply(buildZip(withoutTray))), "업데이트 구성 파일 누락");
  EXPECT_EQ(stage.names(), namesOf(withoutTray));

  Stage empty;
  // An empty but valid archive also ends in the missing-file error.
  EXPECT_EQ(textOf(empty.apply(buildZip({}))), "업데이트 구성 파일 누락");
  EXPECT_TRUE(empty.written.empty());
}

TEST(ApplyPayload, WriteFailureIsReturnedUnchangedAndEndsTheOverlay) {
  Stage stage;
  stage.failingPath = stageDir + "\\igd.js";
  const Status result = stage.apply(buildZip(payloadEntries()));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->text(), "open " + stageDir + "\\igd.js: Access is denied.");
  // The write error is not wrapped: its text is unchanged and no cause is attached.
  EXPECT_EQ(result->cause(), nullptr);
  EXPECT_EQ(stage.names(), (std::vector<std::string>{"main.js", "domain.js", "network.js"}));
}

TEST(ApplyPayload, ReaderErrorsPassThroughUnchanged) {
  std::vector<ZipBuildEntry> badCrc = payloadEntries();
  // The CRC is 1, not zero, so the stream checks it. network.js fails verification and is not
  // written.
  badCrc[2].crc = 1;
  Stage stage;
  EXPECT_EQ(textOf(stage.apply(buildZip(badCrc))), "zip: checksum error");
  EXPECT_EQ(stage.names(), (std::vector<std::string>{"main.js", "domain.js"}));

  Stage notZip;
  EXPECT_EQ(textOf(notZip.apply("not an archive")), "zip: not a valid zip file");
  // Both non-archives fail when the end record is searched for, with the reader's own text.
  EXPECT_EQ(textOf(notZip.apply("")), "zip: not a valid zip file");
}

}  // namespace
