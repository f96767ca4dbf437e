/*
 * Checks a firewall request's three arguments by form alone: the mode word, the port, and an
 * absolute path whose last part names a Java executable.
 */
#include "payload/firewall/firewall_request.h"

#include "platform/ascii_case.h"
#include "update/path.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Only digits are accepted, and the value is checked after each one, so a long string stops before
// overflowing. "65536" fails on its last digit, "0" and "00" fail as zero, and "08080" gives 8080.
std::optional<uint16_t> parsePort(const std::string& text) {
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<uint16_t>(value);
}

// "C:\..." or "\\server\share\...": never relative to a current directory or drive.
bool isAbsolute(const std::string& path) {
  // A path that is only a volume, or whose volume is followed by anything but a separator, is
  // refused.
  const size_t volume = volumeNameLength(path);
  return volume > 0 && path.size() > volume && isSeparator(path[volume]);
}

bool namesJava(const std::string& path) {
  // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
  // taken as the name.
  const size_t lastSeparator = path.find_last_of("\\/");
  const std::string name = asciiLowerCase(path.substr(lastSeparator + 1));
  return name == "java.exe" || name == "javaw.exe";
}

}  // namespace

std::optional<FirewallRequest> parseFirewallRequest(const std::vector<std::string>& args) {
  if (args.size() != 3) return std::nullopt;
  FirewallMode mode;
  if (args[0] == "add") {
    mode = FirewallMode::Add;
  } else if (args[0] == "remove") {
    mode = FirewallMode::Remove;
  } else {
    return std::nullopt;
  }
  const std::optional<uint16_t> port = parsePort(args[1]);
  if (!port) return std::nullopt;
  if (!isAbsolute(args[2]) || !namesJava(args[2])) return std::nullopt;
  return FirewallRequest{mode, *port, args[2]};
}
