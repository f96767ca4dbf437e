"""The wizard and firewall.exe limit where libraries come from before they do anything else.

Wine loads its own builtin copies of the system libraries whatever the search
order, so a library planted beside the program would not be taken here even
without the limit. What Wine can show is the order of the program's calls:
its relay trace logs every call into a library with the caller's return
address, and its loaddll trace where the program itself was mapped, so the
calls made from the program's own code can be told apart. Before
SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) the program may only
have gone through the C runtime's start-up (KERNEL32, msvcrt, ntdll), and
never loaded a library, started a process or shown anything.
"""

import re
import shutil
import subprocess
import time
import unittest

from harness import BUILD_DIR, WINE_BIN, Sandbox, wine

FIREWALL_EXE = BUILD_DIR / "payload" / "firewall.exe"
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800
START_UP_LIBRARIES = {"kernel32", "kernelbase", "msvcrt", "ntdll"}
LOADS_OR_STARTS = re.compile(r"LoadLibrary|LdrLoadDll|CreateProcess|ShellExecute|CoInitialize|CoCreateInstance")
CALL = re.compile(r"^([0-9a-f]{4}):Call ([\w.-]+)\.(\w+)\((.*)\) ret=([0-9a-f]+)$")


def traced_run(box, program, args=(), until=None, timeout=90):
    """Runs the program with Wine's relay and loaddll traces; with `until`, ends the
    prefix's processes once that text shows in the trace. Gives the trace's lines."""
    # Wine's own services start untraced, before the traced program.
    wine(box.env, "cmd", "/c", "exit")
    trace = box.work_dir / f"{program.stem}-trace.txt"
    with open(trace, "wb") as errors:
        process = subprocess.Popen([str(WINE_BIN / "wine64"), str(program), *args],
                                   env=dict(box.env, WINEDEBUG="+relay,+loaddll"), cwd=program.parent,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)
        deadline = time.monotonic() + timeout
        while process.poll() is None and time.monotonic() < deadline:
            if until is not None and until in trace.read_text(errors="replace"):
                break
            time.sleep(0.5)
        subprocess.run([str(WINE_BIN / "wineserver"), "-k"], env=box.env, capture_output=True, timeout=30)
        process.wait(30)
    return trace.read_text(errors="replace").splitlines()


def calls_before_the_limit(test, lines, program):
    """The calls the program's own code made before SetDefaultDllDirectories, as (library, function)."""
    mapped = [line for line in lines if "Loaded L" in line and program.name.lower() in line.lower()]
    test.assertTrue(mapped, f"the trace does not say where {program.name} was mapped")
    base = int(re.search(r" at ([0-9a-f]+)", mapped[0]).group(1), 16)
    size = image_size(program)
    own = []
    for line in lines:
        call = CALL.match(line)
        if call and base <= int(call.group(5), 16) < base + size:
            own.append(call.groups())
    limits = [i for i, (_, _, function, _, _) in enumerate(own) if function == "SetDefaultDllDirectories"]
    test.assertEqual(len(limits), 1, "SetDefaultDllDirectories is called once by the program")
    thread, _, _, argument, _ = own[limits[0]]
    test.assertEqual(int(argument, 16), LOAD_LIBRARY_SEARCH_SYSTEM32)
    returned = [line for line in lines if line.startswith(f"{thread}:Ret") and ".SetDefaultDllDirectories()" in line]
    test.assertTrue(returned and not returned[0].split("retval=")[1].startswith("00000000"), returned[:1])
    return [(library.lower(), function) for _, library, function, _, _ in own[:limits[0]]]


def image_size(program):
    data = program.read_bytes()
    header = int.from_bytes(data[0x3C:0x40], "little")
    return int.from_bytes(data[header + 24 + 56:header + 24 + 60], "little")  # PE32+ SizeOfImage


class LibrarySearchTest(unittest.TestCase):
    def assert_limited_first(self, earlier):
        self.assertTrue(earlier, "the C runtime's start-up calls were not seen: is the trace complete?")
        self.assertEqual([c for c in earlier if c[0] not in START_UP_LIBRARIES], [])
        self.assertEqual([c for c in earlier if LOADS_OR_STARTS.search(c[1])], [])

    def test_the_wizard_limits_the_search_before_its_first_dialog(self):
        with Sandbox(self) as box:
            lines = traced_run(box, box.wizard, until="MessageBoxW")
            self.assertTrue(any(".MessageBoxW(" in line for line in lines), "the confirmation never came")
            earlier = calls_before_the_limit(self, lines, box.wizard)
            self.assert_limited_first(earlier)

    def test_firewall_limits_the_search_first_in_the_users_run_and_in_the_elevated_run(self):
        for name, args in [("user's run", ()), ("elevated run", ("--elevated-run-for", "1", "bogus"))]:
            with self.subTest(name), Sandbox(self) as box:
                firewall = box.work_dir / FIREWALL_EXE.name
                shutil.copy2(FIREWALL_EXE, firewall)
                lines = traced_run(box, firewall, args)
                earlier = calls_before_the_limit(self, lines, firewall)
                self.assert_limited_first(earlier)


if __name__ == "__main__":
    unittest.main()
