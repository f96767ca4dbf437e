/*
 * Runs applyPayload over the archive linked into the test, with a writer that records each
 * relative name and its contents instead of touching disk. It then checks the archive order of the
 * twelve files and the leading bytes of the binary entries.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "payload/payload_archive.h"
#include "update/apply_payload.h"

namespace {

// The archive the build links into the program, read by the wizard's own overlay.
TEST(PayloadArchive, PassesTheOverlayWithTheTwelveFilesInArchiveOrder) {
  std::vector<std::string> names;
  std::map<std::string, std::string> files;
  const Status result = applyPayload(
      payloadArchive, payloadArchiveSize, "C:\\stage",
      [&](const std::string& path, std::string_view content) -> Status {
        // Stripping the prefix relies on every written path starting with the stage directory and
        // one backslash.
        const std::string name = path.substr(std::string("C:\\stage\\").size());
        names.push_back(name);
        files[name] = std::string(content);
        return {};
      });
  // A Status that converts to false means success; on failure its text is printed.
  ASSERT_FALSE(result) << result->text();
  EXPECT_EQ(names, (std::vector<std::string>{"domain.js", "firewall.exe", "igd.js", "index.html",
                                             "main.js", "network.js", "package.json",
                                             "renderer.js", "upnp-helper.js", "logo.ico",
                                             "logo.webp", "tray.png"}));
  // The built entries are what they claim to be.
  EXPECT_EQ(files["firewall.exe"].substr(0, 2), "MZ");
  EXPECT_EQ(files["logo.ico"].substr(0, 6), std::string("\0\0\1\0\7\0", 6));
  EXPECT_EQ(files["tray.png"].substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Bytes 4 to 7 are skipped, so only the two fixed four-byte tags at offsets 0 and 8 are
  // compared.
  EXPECT_EQ(files["logo.webp"].substr(0, 4) + files["logo.webp"].substr(8, 4), "RIFFWEBP");
  // The tray image must appear byte for byte somewhere inside the icon file.
  EXPECT_NE(files["logo.ico"].find(files["tray.png"]), std::string::npos);
}

}  // namespace
