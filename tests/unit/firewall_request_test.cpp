/*
 * Checks parseFirewallRequest, which accepts exactly a mode, a port and an absolute path to a
 * java.exe or javaw.exe. It also checks netshArguments, which turns such a request into the netsh
 * argument list that adds or deletes one inbound rule.
 */
#include <gtest/gtest.h>

#include "payload/firewall/firewall_request.h"
#include "payload/firewall/netsh_arguments.h"

namespace {

using Args = std::vector<std::string>;
// The path holds non-ASCII text and a blank, so both parsing and argument building are shown to
// pass it through unchanged.
const std::string java = "C:\\Users\\홍 길동\\AppData\\Local\\Wrenbarrow\\java\\21\\bin\\java.exe";

TEST(ParseFirewallRequest, AcceptsTheThreeArguments) {
  struct Case {
    Args args;
    FirewallMode mode;
    uint16_t port;
  };
  // Modes are lowercase words. Ports are decimal from 1 to 65535, and leading zeros are allowed.
  // The file name matches in any case, and the path may use forward slashes or be a UNC path.
  const Case cases[] = {
      {{"add", "25565", java}, FirewallMode::Add, 25565},
      {{"remove", "1", java}, FirewallMode::Remove, 1},
      {{"add", "65535", java}, FirewallMode::Add, 65535},
      {{"add", "025565", java}, FirewallMode::Add, 25565},
      {{"add", "80", "D:\\JDK\\bin\\JAVAW.EXE"}, FirewallMode::Add, 80},
      {{"add", "80", "C:/jdk/bin/Java.exe"}, FirewallMode::Add, 80},
      {{"add", "80", "\\\\server\\share\\bin\\java.exe"}, FirewallMode::Add, 80},
  };
  for (const Case& c : cases) {
    const std::optional<FirewallRequest> request = parseFirewallRequest(c.args);
    ASSERT_TRUE(request) << c.args[0] << " " << c.args[1] << " " << c.args[2];
    EXPECT_EQ(request->mode, c.mode);
    EXPECT_EQ(request->port, c.port);
    // javaPath is the argument exactly as given, not normalised, as the forward-slash case shows.
    EXPECT_EQ(request->javaPath, c.args[2]);
  }
}

TEST(ParseFirewallRequest, RefusesMalformedArguments) {
  // Refused inputs cover the wrong argument count and a capitalised, unknown or empty mode. They
  // include port 0, ports above 65535 even past 64 bits, a sign, a blank, a hex prefix, a stray
  // letter and an empty port. They also include relative, drive-relative or driveless rooted paths
  // and any file name other than java.exe or javaw.exe.
  const Args cases[] = {
      {},
      {"add", "25565"},
      {"add", "25565", java, "extra"},
      {"Add", "25565", java},
      {"delete", "25565", java},
      {"", "25565", java},
      {"add", "0", java},
      {"add", "65536", java},
      {"add", "99999999999999999999", java},
      {"add", "+80", java},
      {"add", "-80", java},
      {"add", " 80", java},
      {"add", "80 ", java},
      {"add", "0x50", java},
      {"add", "8o", java},
      {"add", "", java},
      {"add", "80", "java.exe"},
      {"add", "80", "bin\\java.exe"},
      {"add", "80", "C:java.exe"},
      {"add", "80", "\\jdk\\bin\\java.exe"},
      {"add", "80", "C:\\jdk\\bin\\javac.exe"},
      {"add", "80", "C:\\jdk\\bin\\java.exe.bak"},
      {"add", "80", "C:\\jdk\\bin\\xjava.exe"},
      {"add", "80", "C:\\jdk\\bin\\java"},
      {"add", "80", "C:\\jdk\\bin\\"},
      {"add", "80", "C:\\"},
      {"add", "80", ""},
  };
  for (const Args& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += "[" + a + "]";
    EXPECT_FALSE(parseFirewallRequest(args)) << shown;
  }
}

// Add and delete share name, direction, protocol, port, program and profile, so a delete matches
// exactly the rule an add created; only the add carries action=allow.
TEST(NetshArguments, AddAndRemoveNameTheSameSingleRule) {
  const Args add = netshArguments({FirewallMode::Add, 25565, java});
  EXPECT_EQ(add, (Args{"advfirewall", "firewall", "add", "rule",
                       "name=Wrenbarrow Minecraft TCP 25565", "dir=in", "action=allow",
                       "protocol=TCP", "localport=25565", "program=" + java,
                       "profile=private"}));
  const Args remove = netshArguments({FirewallMode::Remove, 25565, java});
  EXPECT_EQ(remove, (Args{"advfirewall", "firewall", "delete", "rule",
                          "name=Wrenbarrow Minecraft TCP 25565", "dir=in", "protocol=TCP",
                          "localport=25565", "program=" + java, "profile=private"}));
}

}  // namespace
