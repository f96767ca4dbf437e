#pragma once
// The netsh.exe command that sets or deletes the one rule of a request.

#include <string>
#include <vector>

#include "payload/firewall/firewall_request.h"

// Ties the rule to the product and the port, so that "remove" finds exactly
// the rule that "add" made.
std::string firewallRuleName(uint16_t port);

// The arguments after the program name, one rule: inbound, allow, TCP on the
// port, for the Java program only, in the private profile.
std::vector<std::string> netshArguments(const FirewallRequest& request);
