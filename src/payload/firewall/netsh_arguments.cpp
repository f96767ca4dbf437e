/*
 * Builds netsh advfirewall argument lists. Add and delete share the name, direction, protocol,
 * port, program and profile, so a delete names the same fields that an add set.
 */
#include "payload/firewall/netsh_arguments.h"

std::string firewallRuleName(uint16_t port) {
  // For port 25565 this gives "Wrenbarrow Minecraft TCP 25565".
  return "Wrenbarrow Minecraft TCP " + std::to_string(port);
}

std::vector<std::string> netshArguments(const FirewallRequest& request) {
  const std::string name = "name=" + firewallRuleName(request.port);
  const std::string port = "localport=" + std::to_string(request.port);
  const std::string program = "program=" + request.javaPath;
  if (request.mode == FirewallMode::Add) {
    return {"advfirewall", "firewall", "add", "rule", name, "dir=in", "action=allow",
            "protocol=TCP", port, program, "profile=private"};
  }
  // "delete rule" takes no action; the other fields narrow it to our rule.
  return {"advfirewall", "firewall", "delete", "rule", name, "dir=in",
          "protocol=TCP", port, program, "profile=private"};
}
