"""firewall.exe under Wine: its argument checks, the netsh rule it sets, and netsh's failure.

Wine's ShellExecuteExW "runas" starts the program at once, with no approval
prompt (seen on Wine 8), so the elevated run happens without a user. The
cancel and time-out exits (3 and 5) therefore cannot be shown here; the unit
tests of the exit decision cover them. netsh is started by its full system32
path, so its double replaces the system's file and is loaded native-first.
"""

import json
import shutil
import unittest

from harness import BUILD_DIR, PROGRAMS_DIR, Sandbox

FIREWALL_EXE = BUILD_DIR / "payload" / "firewall.exe"
PORT = "25565"


class FirewallSandbox(Sandbox):
    """A sandbox with firewall.exe where the application keeps it, a Java
    runtime file and the netsh double in system32."""

    def __enter__(self):
        super().__enter__()
        app_dir = self.local_appdata / "Wrenbarrow" / "IntegratedApp" / "resources" / "app"
        app_dir.mkdir(parents=True)
        self.firewall = app_dir / "firewall.exe"
        shutil.copy2(FIREWALL_EXE, self.firewall)
        java_bin = self.local_appdata / "Wrenbarrow" / "java" / "21" / "bin"
        java_bin.mkdir(parents=True)
        self.java = java_bin / "java.exe"
        self.java.write_bytes(b"MZ not really java")
        system32 = self.drive_c / "windows" / "system32"
        shutil.copy2(PROGRAMS_DIR / "netsh.exe", system32 / "netsh.exe")
        self.netsh_log = system32 / "netsh.log"
        self.netsh_code = system32 / "netsh.code"
        self.env["WINEDLLOVERRIDES"] += ";netsh.exe=n"
        return self

    def run_firewall(self, *args):
        return self.run_program(self.firewall, args=args)

    def netsh_calls(self):
        if not self.netsh_log.exists():
            return []
        return [json.loads(line) for line in self.netsh_log.read_text(encoding="utf-8").splitlines()]


def expected_rule(box, verb):
    java = box.to_windows(box.java)
    fields = {
        "add": ["dir=in", "action=allow", "protocol=TCP", f"localport={PORT}", f"program={java}",
                "profile=private"],
        "delete": ["dir=in", "protocol=TCP", f"localport={PORT}", f"program={java}", "profile=private"],
    }[verb]
    return [r"C:\windows\system32\netsh.exe", "advfirewall", "firewall", verb, "rule",
            f"name=Wrenbarrow Minecraft TCP {PORT}", *fields]


class FirewallTest(unittest.TestCase):
    def test_bad_arguments_exit_2_without_calling_netsh(self):
        with FirewallSandbox(self) as box:
            java = box.to_windows(box.java)
            javac = box.java.with_name("javac.exe")
            javac.write_bytes(b"MZ")
            folder_named_java = box.java.parent / "sub" / "java.exe"
            folder_named_java.mkdir(parents=True)
            cases = [
                [],
                ["add"],
                ["add", PORT],
                ["add", PORT, java, "extra"],
                ["open", PORT, java],
                ["ADD", PORT, java],
                ["add", "0", java],
                ["add", "65536", java],
                ["add", "+25565", java],
                ["add", " 25565", java],
                ["add", "25565x", java],
                ["add", PORT, "java.exe"],
                ["add", PORT, box.to_windows(javac)],
                ["add", PORT, box.to_windows(box.java.with_name("javaw.exe"))],
                ["remove", PORT, box.to_windows(folder_named_java)],
            ]
            for args in cases:
                with self.subTest(args=args):
                    self.assertEqual(box.run_firewall(*args).exit_code, 2)
            self.assertEqual(box.netsh_calls(), [])

    def test_add_and_remove_pass_exactly_one_rule_to_netsh(self):
        with FirewallSandbox(self) as box:
            java = box.to_windows(box.java)
            self.assertEqual(box.run_firewall("add", PORT, java).exit_code, 0)
            self.assertEqual(box.netsh_calls(), [expected_rule(box, "add")])
            self.assertEqual(box.run_firewall("remove", PORT, java).exit_code, 0)
            self.assertEqual(box.netsh_calls(), [expected_rule(box, "add"), expected_rule(box, "delete")])

    def test_a_failing_netsh_gives_6(self):
        with FirewallSandbox(self) as box:
            box.netsh_code.write_text("1")
            self.assertEqual(box.run_firewall("add", PORT, box.to_windows(box.java)).exit_code, 6)
            self.assertEqual(box.netsh_calls(), [expected_rule(box, "add")])

    def test_an_elevated_run_whose_requester_is_gone_leaves_the_firewall_alone(self):
        # A process id that no process has: the id of one that has ended may
        # already belong to another, on Wine as on Windows.
        with FirewallSandbox(self) as box:
            run = box.run_firewall("--elevated-run-for", "4294967292", "add", PORT,
                                   box.to_windows(box.java))
            self.assertEqual(run.exit_code, 4)
            self.assertEqual(box.netsh_calls(), [])


if __name__ == "__main__":
    unittest.main()
