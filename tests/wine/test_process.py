"""The wizard's child processes under Wine, through process_probe.exe, which calls the wizard's own
process facility: quoting against the real parsers, the environment a child sees, the program lookup
on PATH, hidden windows and null streams, handle inheritance, exit-status and start-failure texts."""

import json
import random
import shutil
import unittest

from harness import PROGRAMS_DIR, Sandbox

NOT_FOUND = 'exec: "{}": executable file not found in %PATH%'
RELATIVE = 'exec: "{}": cannot run executable found relative to current directory'

# Hand-picked lists first: the classic traps of the quoting rules.
KNOWN_LISTS = [
    [],
    [""],
    ["", "", ""],
    ["plain", "two words", ""],
    ["C:\\dir with space\\", "C:\\nospace\\", "end\\"],
    ['he said "hi"', '"', '\\"', '\\\\"', "a\\\\b", "\\\\server\\share\\"],
    ["tab\there", "line\nfeed", "vt\vcr\r"],
    ["한글 이름", "üß", "😀 emoji", "%PATH%", "^&|<>", '--x="y z"', "a b\\\\"],
    ["\\", "\\\\", " \\", "\\ ", '\\"\\', '" "'],
]
PIECES = [" ", "  ", "\t", '"', '""', "\\", "\\\\", "\\\\\\", "a", "b", "xyz", "=", "-", "/", "'", "%PATH%",
          "^&|<>", "C:\\dir\\", "한글", "이름", "ü", "é", "ß", "😀", "\u3000", "\n"]


def generated_lists(count, seed=20270307):
    rng = random.Random(seed)
    lists = []
    for _ in range(count):
        args = []
        for _ in range(rng.randint(0, 6)):
            arg = "".join(rng.choice(PIECES) for _ in range(rng.choice([0, 1, 1, 2, 3, 4, 6])))
            if rng.random() < 0.25:
                arg += "\\" * rng.randint(1, 4)
            args.append(arg)
        lists.append(args)
    return lists


def encoded(args):
    return " ".join("x" + a.encode("utf-8").hex() for a in args)


class ProcessTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.box = Sandbox(name="ProcessTest").__enter__()
        cls.box.install_doubles("argv_echo", "tasklist")
        cls.probe = cls.box.bin_dir / "process_probe.exe"
        shutil.copy2(PROGRAMS_DIR / "process_probe.exe", cls.probe)

    @classmethod
    def tearDownClass(cls):
        cls.box.__exit__(None, None, None)

    def probe_call(self, *args, env=None, cwd=None, timeout=60):
        run = self.box.run_program(self.probe, list(args), env=env, cwd=cwd, timeout=timeout)
        self.assertEqual(run.exit_code, 0, run.stderr)
        return json.loads(run.stdout)

    def win(self, path):
        return self.box.to_windows(path)

    def environment(self, path_dirs, **extra):
        env = self.box.base_environment(path=path_dirs)
        env["PATH"] = ";".join(path_dirs)
        env.update(extra)
        return env

    def test_argument_lists_round_trip_through_both_parsers(self):
        folder = self.box.drive_c / "인자 검사"
        folder.mkdir()
        echo = folder / "argv_echo.exe"
        shutil.copy2(PROGRAMS_DIR / "argv_echo.exe", echo)
        lists = KNOWN_LISTS + generated_lists(1000 - len(KNOWN_LISTS))
        echoes = self.echo_batch(echo, lists)
        # On a loaded machine Wine's CreateProcessW now and then fails with ERROR_INTERNAL_ERROR
        # (seen once in 1000 starts; the same list started fine 20 times after). Windows has no
        # such failure, and it says nothing about quoting, so those lists are started once more.
        again = [i for i, seen in enumerate(echoes) if seen.get("error", "").endswith(": Internal error.")]
        if again:
            for i, seen in zip(again, self.echo_batch(echo, [lists[i] for i in again])):
                echoes[i] = seen
        wrong = []
        for args, echo_seen in zip(lists, echoes):
            expected = [self.win(echo)] + args
            if echo_seen.get("argv") != expected or echo_seen.get("crt_argv") != expected:
                wrong.append((args, echo_seen.get("command_line"), echo_seen.get("argv"), echo_seen.get("error")))
        self.assertEqual(wrong[:5], [], f"{len(wrong)} of {len(lists)} lists came back changed")

    def echo_batch(self, echo, lists):
        infile, outfile = self.box.bin_dir / "lists.txt", self.box.bin_dir / "echoes.txt"
        infile.write_text("".join(encoded(args) + "\n" for args in lists), encoding="utf-8")
        run = self.box.run_program(self.probe, ["batch", self.win(infile), self.win(outfile), self.win(echo)],
                                   timeout=900)  # ~0.4 s a start seen on a loaded machine
        self.assertEqual(run.exit_code, 0, run.stderr)
        echoes = [json.loads(line) for line in outfile.read_text(encoding="utf-8").splitlines()]
        self.assertEqual(len(echoes), len(lists))
        return echoes

    def test_collected_child_is_hidden_with_null_input_and_piped_output(self):
        seen = json.loads(self.probe_call("collect", "argv_echo", "IMAGENAME eq electron.exe")["output"])
        self.assertEqual(seen["argv"], ["argv_echo", "IMAGENAME eq electron.exe"])
        self.assertEqual((seen["startup_flags"], seen["show_window"]), (0x101, 0))  # USESHOWWINDOW|USESTDHANDLES, SW_HIDE
        self.assertEqual((seen["stdin"], seen["stdout"], seen["stderr"]), ("char", "pipe", "pipe"))

    def test_started_child_is_hidden_with_every_stream_null_in_its_working_folder(self):
        report = self.box.bin_dir / "started.json"
        work = self.box.drive_c / "작업 폴더"
        work.mkdir()
        answer = self.probe_call("start", "-", self.win(work), self.win(self.probe), "report", self.win(report))
        self.assertEqual(answer, {"start_error": None, "wait_error": None})
        seen = json.loads(report.read_text(encoding="utf-8"))
        self.assertEqual((seen["startup_flags"], seen["show_window"]), (0x101, 0))
        self.assertEqual((seen["stdin"], seen["stdout"], seen["stderr"]), ("char", "char", "char"))
        self.assertEqual(seen["cwd"], self.win(work))

    def test_chatty_child_fills_both_pipes_without_a_dead_lock(self):
        # 16 KiB pieces alternate between the streams: a parent that left standard error
        # unread would stall the child on its first full pipe and never see the end.
        answer = self.probe_call("collect", self.win(self.probe), "chatter", "1000000")
        self.assertEqual(answer.get("output"), "x" * 1000000, answer.get("error"))

    def test_child_inherits_only_the_handles_handed_to_it(self):
        answer = self.probe_call("inherit")
        # The plain CreateProcessW shows that the check can see an inherited handle at all.
        self.assertEqual(answer, {"collect_error": None, "facility": "not inherited", "plain": "inherited"})

    def test_environment_list_is_merged_without_letter_case_later_entry_at_its_place(self):
        report = self.box.bin_dir / "env.json"
        env_file = self.box.bin_dir / "env-list.txt"
        env_file.write_text("Alpha=1\nPATH=C:\\windows\\system32\nBeta=2\nALPHA=3\ngamma=\nGamma=g\n"
                            "Zed=z\nKOREAN=한글 값\nbeta=4", encoding="utf-8")
        answer = self.probe_call("start", self.win(env_file), "-", self.win(self.probe), "report", self.win(report))
        self.assertEqual(answer, {"start_error": None, "wait_error": None})
        pairs = json.loads(report.read_text(encoding="utf-8"), object_pairs_hook=list)
        env = dict(pairs)["env"]
        # Wine adds its own WINE* variables and SystemDrive/SystemRoot to every block it is given,
        # replacing a SYSTEMROOT entry of any case by its own "SystemRoot" (the unit tests show the
        # wizard's entry); so only the given names are compared here, in their order.
        ours = [(name, value) for name, value in env if not name.upper().startswith("WINE")
                and name.upper() not in ("SYSTEMROOT", "SYSTEMDRIVE")]
        self.assertEqual(ours, [("PATH", "C:\\windows\\system32"), ("ALPHA", "3"), ("Gamma", "g"), ("Zed", "z"),
                                ("KOREAN", "한글 값"), ("beta", "4")])
        self.assertEqual([value for name, value in env if name.upper() == "SYSTEMROOT"], ["C:\\windows"])

    def test_without_a_list_the_child_gets_the_wizards_own_environment(self):
        report = self.box.bin_dir / "own-env.json"
        env = self.box.base_environment()
        env["WB_MARK"] = "표시 값"
        self.probe_call("start", "-", "-", self.win(self.probe), "report", self.win(report), env=env)
        seen = json.loads(report.read_text(encoding="utf-8"))["env"]
        self.assertEqual(seen["WB_MARK"], "표시 값")
        self.assertEqual(seen["PATH"], env["PATH"])
        self.assertIn("SystemRoot", seen)

    def test_exit_codes_read_as_exit_status_texts(self):
        echo = self.win(self.box.bin_dir / "argv_echo.exe")
        env_file = self.box.bin_dir / "exit-env.txt"
        for code, text in [("0", None), ("3", "exit status 3"), ("65535", "exit status 65535"),
                           ("65536", "exit status 0x10000"), ("0xC0000005", "exit status 0xc0000005")]:
            with self.subTest(code):
                env_file.write_text(f"ARGV_ECHO_EXIT={code}", encoding="utf-8")
                self.assertEqual(self.probe_call("start", self.win(env_file), "-", echo)["wait_error"], text)
                env = self.box.base_environment()
                env["ARGV_ECHO_EXIT"] = code
                self.assertEqual(self.probe_call("run-to-end", echo, env=env)["error"], text)
                collected = self.probe_call("collect", echo, env=env)
                self.assertEqual(collected.get("error"), text)
                self.assertEqual("output" in collected, text is None)

    # The system's message is Wine's own wording here; Windows words it differently
    # ("The system cannot find the path specified."), so only Wine's is asserted.
    def test_start_failures_name_the_program_path(self):
        missing = "C:\\nowhere\\tool.exe"
        self.assertEqual(self.probe_call("collect", missing), {"error": f"fork/exec {missing}: Path not found."})
        self.assertEqual(self.probe_call("run-to-end", missing), {"error": f"fork/exec {missing}: Path not found."})
        answer = self.probe_call("start", "-", "C:\\no such folder", self.win(self.probe), "report", "C:\\x.json")
        self.assertEqual(answer["start_error"], f"fork/exec {self.win(self.probe)}: Directory name invalid.")

    def test_lookup_on_path(self):
        root = self.box.drive_c / "lookup"
        # Each copy of the tasklist double prints the tasklist.out beside it: the output names the copy.
        for folder, names in [("first", ["tool.exe", "dirtool.exe/"]), ("second", ["tool.exe", "dirtool.exe"]),
                              ("cwd", ["tool.exe", "cwdonly.exe"]), ("empty", [])]:
            (root / folder).mkdir(parents=True)
            (root / folder / "tasklist.out").write_text(folder)
            for name in names:
                if name.endswith("/"):
                    (root / folder / name).mkdir()
                else:
                    shutil.copy2(PROGRAMS_DIR / "tasklist.exe", root / folder / name)
        first, second, cwd, empty = (self.win(root / f) for f in ("first", "second", "cwd", "empty"))
        cases = [
            # (what, name, PATH entries, working folder, extra environment, output or error)
            ("found without extension", "tool", [first, second], empty, {}, "first"),
            ("found with extension", "tool.exe", [first, second], empty, {}, "first"),
            ("later entry", "tool", [empty, second], empty, {}, "second"),
            ("a directory of that name is passed over", "dirtool", [first, second], empty, {}, "second"),
            ("not found", "nothere", [first, second], empty, {}, NOT_FOUND.format("nothere")),
            ("only in the current folder", "cwdonly", [first], cwd, {}, RELATIVE.format("cwdonly")),
            ("current folder before another file", "tool", [first], cwd, {}, RELATIVE.format("tool")),
            ("current folder, same file by absolute entry", "tool", [cwd, first], cwd, {}, "cwd"),
            ("current folder skipped when told", "tool", [first], cwd,
             {"NoDefaultCurrentDirectoryInExePath": "1"}, "first"),
            ("relative entry", "tool", ["first", second], root, {}, RELATIVE.format("tool")),
            ("relative entry, same file by absolute entry", "tool", ["first", first], root, {}, "first"),
            ("a path is used unchanged", first + "\\tool.exe", [], empty, {}, "first"),
        ]
        for what, name, path_dirs, folder, extra, expected in cases:
            with self.subTest(what):
                env = self.environment(path_dirs, **extra)
                answer = self.probe_call("collect", name, env=env,
                                         cwd=folder if isinstance(folder, str) else self.win(folder))
                if expected.startswith("exec:"):
                    self.assertEqual(answer, {"error": expected})
                else:
                    self.assertEqual(answer, {"output": expected})


if __name__ == "__main__":
    unittest.main()
