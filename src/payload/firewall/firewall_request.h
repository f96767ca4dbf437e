#pragma once
// What firewall.exe is asked to do: open or close one TCP port for one Java
// runtime. Only the form of the arguments is judged here; whether the Java
// file exists is the caller's question.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class FirewallMode { Add, Remove };

struct FirewallRequest {
  FirewallMode mode;
  uint16_t port;
  std::string javaPath;
};

// Exactly three arguments: "add" or "remove"; a port of decimal digits only,
// 1 to 65535; an absolute path whose last part is java.exe or javaw.exe in
// any letter case.
std::optional<FirewallRequest> parseFirewallRequest(const std::vector<std::string>& args);
