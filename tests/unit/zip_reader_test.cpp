/*
 * Tests ZipArchive against fixture archives from independent writers, archives built by
 * zip_builder.h, and archives damaged one field at a time. readEntry streams one entry in
 * caller-chosen chunks. firstError opens an archive and reads every entry, turning the first
 * failure into its text. This lets the damage table compare the exact error texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "update/zip/zip_archive.h"
#include "zip_builder.h"
#include "zip_fixtures.h"

namespace {

// Reads until the stream returns 0, so the whole entry is decoded; a chunk of 1 makes every read
// cross a boundary.
Result<std::string> readEntry(const ZipArchive& archive, const ZipEntry& entry, size_t chunk) {
  Result<ZipEntryStream> stream = archive.openEntry(entry);
  if (!stream) return stream.error();
  std::string content;
  std::vector<unsigned char> buffer(chunk);
  for (;;) {
    const Result<size_t> got = stream->read(buffer.data(), buffer.size());
    if (!got) return got.error();
    // A zero-byte read marks the end of the entry; any error before that is returned instead of
    // partial content.
    if (*got == 0) return content;
    content.append(reinterpret_cast<const char*>(buffer.data()), *got);
  }
}

// The first error met when opening the archive and reading every entry in
// full, or "" when there is none.
std::string firstError(const std::string& archive) {
  // An open failure is reported before any entry is read; "" only if the open and every full read
  // succeed.
  const Result<ZipArchive> opened = ZipArchive::open(bytesOf(archive), archive.size());
  if (!opened) return opened.error().text();
  for (const ZipEntry& entry : opened->entries()) {
    const Result<std::string> content = readEntry(*opened, entry, 4096);
    if (!content) return content.error().text();
  }
  return "";
}

TEST(ZipReader, ReadsArchivesOfIndependentWritersByteExact) {
  struct Case {
    const char* file;
    std::string methods;  // expected method per member, to notice a fixture that changed
  };
  const Case cases[] = {
      {"infozip-deflate.zip", "0808"}, {"infozip-stored.zip", "0000"},
      {"python-stored.zip", "0000"},   {"python-deflate.zip", "8888"},
      {"python-zip64.zip", "8888"},
  };
  // Every fixture holds the same four members, in the same order, so one list checks them all.
  const auto members = fixtureMembers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = readZipFixture(c.file);
    // An empty result means the fixture file could not be read, which fails here rather than as a
    // confusing parse error.
    ASSERT_FALSE(bytes.empty());
    const Result<ZipArchive> archive = ZipArchive::open(bytesOf(bytes), bytes.size());
    ASSERT_TRUE(archive.ok()) << archive.error().text();
    ASSERT_EQ(archive->entries().size(), members.size());
    for (size_t i = 0; i < members.size(); ++i) {
      const ZipEntry& entry = archive->entries()[i];
      EXPECT_EQ(entry.name, members[i].first);
      EXPECT_EQ(entry.uncompressedSize, members[i].second.size());
      // Each member's method is compared as one digit, e.g. "0808" expects stored, deflate,
      // stored, deflate.
      EXPECT_EQ(std::to_string(entry.method), std::string(1, c.methods[i]));
      // Single bytes exercise every boundary of the size check; large chunks the usual path.
      for (size_t chunk : {size_t{1}, size_t{65536}}) {
        const Result<std::string> content = readEntry(*archive, entry, chunk);
        ASSERT_TRUE(content.ok()) << entry.name << ": " << content.error().text();
        EXPECT_EQ(*content, members[i].second) << entry.name;
      }
    }
  }
}

// The fixture holds one entry named "-", written as a stream with sizes after the data; its
// content must equal fixtureText.
TEST(ZipReader, ReadsStreamedZip64EntryWithDataDescriptor) {
  const std::string bytes = readZipFixture("infozip-stream-zip64.zip");
  const Result<ZipArchive> archive = ZipArchive::open(bytesOf(bytes), bytes.size());
  ASSERT_TRUE(archive.ok()) << archive.error().text();
  ASSERT_EQ(archive->entries().size(), 1u);
  EXPECT_EQ(archive->entries()[0].name, "-");
  const Result<std::string> content = readEntry(*archive, archive->entries()[0], 4096);
  ASSERT_TRUE(content.ok()) << content.error().text();
  EXPECT_EQ(*content, fixtureText());
}

// Three ZIP64 entries behind a ZIP64 end record and a reversed directory. The entries come back as
// third, second, first, so the reader follows the central directory rather than file order.
TEST(ZipReader, FollowsZip64RecordsAndTheDirectoryOrder) {
  const std::vector<ZipBuildEntry> entries = {
      ZipBuildEntry("first", "aaaa bbbb aaaa bbbb").asZip64(),
      ZipBuildEntry("second", "stored text", 0).asZip64(),
      ZipBuildEntry("third", "").asZip64(),
  };
  ZipBuildLayout layout;
  layout.zip64End = true;
  layout.reversedDirectory = true;
  layout.comment = "an archive comment";
  const std::string bytes = buildZip(entries, layout);

  const Result<ZipArchive> archive = ZipArchive::open(bytesOf(bytes), bytes.size());
  ASSERT_TRUE(archive.ok()) << archive.error().text();
  std::vector<std::string> names;
  for (const ZipEntry& entry : archive->entries()) {
    names.push_back(entry.name);
    // A chunk of 7 splits each entry across several reads.
    const Result<std::string> content = readEntry(*archive, entry, 7);
    ASSERT_TRUE(content.ok()) << entry.name << ": " << content.error().text();
    const ZipBuildEntry& source =
        *std::find_if(entries.begin(), entries.end(),
                      [&](const ZipBuildEntry& e) { return e.name == entry.name; });
    EXPECT_EQ(*content, source.content);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"third", "second", "first"}));
}

TEST(ZipReader, EmptyArchiveHasNoEntries) {
  // With no entries, the archive is just the 22-byte end record.
  const std::string bytes = buildZip({});
  const Result<ZipArchive> archive = ZipArchive::open(bytesOf(bytes), bytes.size());
  ASSERT_TRUE(archive.ok()) << archive.error().text();
  EXPECT_TRUE(archive->entries().empty());
}

// at() throws on an offset outside the archive instead of writing past it.
std::string withByte(std::string bytes, size_t at, unsigned char value) {
  bytes.at(at) = static_cast<char>(value);
  return bytes;
}

TEST(ZipReader, DamagedArchivesGiveTheReadersErrors) {
  const std::string text = fixtureText();
  const std::string deflated = deflateRaw(text);
  // Two entries so that a second local header exists to damage.
  const std::string sound = buildZip({{"a.txt", text}, {"b.txt", "second"}});
  // Positions of the first central header, the end record and the second local header; find from 1
  // skips the first local header at offset 0.
  const size_t directoryAt = sound.find("PK\x01\x02");
  const size_t endAt = sound.find("PK\x05\x06");
  const size_t secondLocalAt = sound.find("PK\x03\x04", 1);
  // Its ZIP64 extra field is found by header ID 1 and length 24; changing the ID to 9 hides it, so
  // the maxed-out fields have no real values behind them.
  const std::string zip64Sound = buildZip({ZipBuildEntry("z", "zip64").asZip64()});
  // A stored block of "abc" followed by a block of the reserved type 3.
  const std::string storedThenBadType = std::string(
      "\x00\x03\x00\xFC\xFF"
      "abc\x07",
      9);
  // Fixed-Huffman data whose block type bit is flipped to the reserved type.
  std::string badTypeBit = deflateRaw("hello, hello, hello");
  badTypeBit[0] = static_cast<char>(badTypeBit[0] ^ 0x04);

  struct Case {
    const char* what;
    std::string archive;
    std::string error;
  };
  // Expected texts are exact. The end-record offsets used are: +10, the total entry count, set to
  // 3 for two entries; and +19, the top byte of the directory offset. A zero CRC or bytes after
  // the deflate stream's end give no error.
  const Case cases[] = {
      {"no archive at all", "just some text, no zip", "zip: not a valid zip file"},
      {"nothing", "", "zip: not a valid zip file"},
      {"central directory cut off", sound.substr(0, directoryAt + 30), "zip: not a valid zip file"},
      {"end record counts an entry too many", withByte(sound, endAt + 10, 3),
       "zip: not a valid zip file"},
      {"directory offset past the end", withByte(sound, endAt + 19, 0x7F),
       "zip: not a valid zip file"},
      {"bad directory header signature", withByte(sound, directoryAt + 2, 'X'),
       "zip: not a valid zip file"},
      {"bad local header signature", withByte(sound, secondLocalAt + 3, 0x05),
       "zip: not a valid zip file"},
      {"ZIP64 sizes without the ZIP64 extra field",
       withByte(zip64Sound, zip64Sound.find(std::string("\x01\x00\x18\x00", 4)), 0x09),
       "zip: not a valid zip file"},
      {"unknown method", buildZip({{"a", "x", 12}}), "zip: unsupported compression algorithm"},
      {"stored block lengths disagree",
       buildZip({ZipBuildEntry("a", "hello")
                     .withData(std::string("\x01\x05\x00\xFA\xFE"
                                           "hello",
                                           10))}),
       "flate: corrupt input before offset 5"},
      {"reserved block type after good data",
       buildZip({ZipBuildEntry("a", "abc").withData(storedThenBadType)}),
       "flate: corrupt input before offset 9"},
      {"flipped block type bit",
       buildZip({ZipBuildEntry("a", "hello, hello, hello").withData(badTypeBit)}),
       "flate: corrupt input before offset 1"},
      {"deflate data longer than declared",
       buildZip({ZipBuildEntry("a", text).declaring(text.size() - 1)}),
       "zip: not a valid zip file"},
      {"stored data longer than declared",
       buildZip({ZipBuildEntry("a", text, 0).declaring(text.size() - 1)}),
       "zip: not a valid zip file"},
      {"deflate data shorter than declared",
       buildZip({ZipBuildEntry("a", text).declaring(text.size() + 1)}), "unexpected EOF"},
      {"stored data shorter than declared",
       buildZip({ZipBuildEntry("a", text, 0).declaring(text.size() + 1)}), "unexpected EOF"},
      {"deflate stream cut off",
       buildZip({ZipBuildEntry("a", text).withData(deflated.substr(0, deflated.size() / 2))}),
       "unexpected EOF"},
      {"wrong CRC-32", buildZip({ZipBuildEntry("a", text).withCrc(crcOf(text) ^ 1)}),
       "zip: checksum error"},
      {"wrong CRC-32 of stored data", buildZip({ZipBuildEntry("a", text, 0).withCrc(0xDEADBEEF)}),
       "zip: checksum error"},
      {"CRC-32 of zero is not compared", buildZip({ZipBuildEntry("a", text).withCrc(0)}), ""},
      {"data after the deflate stream's end is ignored",
       buildZip({ZipBuildEntry("a", text).withData(deflated + "trailing")}), ""},
  };
  // Each archive is checked through a full open and read, so errors from opening, decoding and
  // checking all show up.
  for (const Case& c : cases) {
    EXPECT_EQ(firstError(c.archive), c.error) << c.what;
  }
}

// With a CRC of 0 the check is skipped, and the data is still read whole in 3-byte chunks.
TEST(ZipReader, ZeroCrcStillDeliversTheData) {
  const std::string bytes = buildZip({ZipBuildEntry("a", "payload bytes").withCrc(0)});
  const Result<ZipArchive> archive = ZipArchive::open(bytesOf(bytes), bytes.size());
  ASSERT_TRUE(archive.ok());
  const Result<std::string> content = readEntry(*archive, archive->entries()[0], 3);
  ASSERT_TRUE(content.ok()) << content.error().text();
  EXPECT_EQ(*content, "payload bytes");
}

}  // namespace
