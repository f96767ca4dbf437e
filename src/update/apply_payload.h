#pragma once
// The payload overlay: the archive's files written over the staging copy,
// each entry checked against the fixed names and the size limit first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/error.h"

// The names the payload consists of, each exactly once, compared byte for
// byte with the stored name.
inline constexpr std::array<std::string_view, 12> payloadFiles = {
    "main.js",      "domain.js",    "network.js",     "igd.js",   "index.html", "renderer.js",
    "package.json", "firewall.exe", "upnp-helper.js", "logo.ico", "logo.webp",  "tray.png",
};

// The largest uncompressed size an entry may declare (ten million bytes).
inline constexpr uint64_t maxEntrySize = 10'000'000;

// Gives `path` exactly `content`, creating or truncating it.
using WriteStagedFile = std::function<Status(const std::string& path, std::string_view content)>;

Status applyPayload(const unsigned char* archive, size_t size, const std::string& stageDir,
                    const WriteStagedFile& writeFile);
