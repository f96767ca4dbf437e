"""The harness's own instruments: what the dialog driver reads and answers, and the stand-ins."""

import json
import unittest

from harness import (CAPTION, CLOSE, IDCANCEL, IDNO, IDOK, IDYES, LEAVE, PROGRAMS_DIR, RunFailed, Sandbox,
                     expected_transcript)

TEXT = "첫째 줄 \"인용\"\n둘째 줄\t탭"


class DialogDriverTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.box = Sandbox(name="dialog_driver").__enter__()
        cls.box.install_doubles()
        cls.msgbox = PROGRAMS_DIR / "msgbox.exe"

    @classmethod
    def tearDownClass(cls):
        cls.box.__exit__(None, None, None)

    def show(self, style, answers, text=TEXT, check=True):
        return self.box.run_program(self.msgbox, args=[str(style), text, CAPTION], answers=answers, check=check)

    def test_style_icon_and_default_button_are_read_back(self):
        cases = [  # style, icon, answer
            (36, "question", IDYES), (16, "error", IDOK), (64, "information", IDOK), (0, "none", IDOK),
            (0x31, "warning", IDCANCEL), (0x124, "question", IDNO), (3, "none", IDCANCEL),
        ]
        for style, icon, answer in cases:
            with self.subTest(style=style):
                run = self.show(style, [answer])
                self.assertEqual(run.transcript, expected_transcript([(style, TEXT, answer)], exit_code=answer))
                self.assertEqual(run.dialogs[0].icon, icon)

    def test_null_text_reads_as_empty(self):
        run = self.show(16, [IDOK], text="--null")
        self.assertEqual(run.transcript, expected_transcript([(16, "", IDOK)], exit_code=IDOK))

    def test_unscripted_dialog_and_foreign_answer_fail_the_run(self):
        for answers, why in [([], "dialog 1 appeared with no scripted answer"),
                             ([IDNO], "answer 7 is not a button of dialog 1")]:
            with self.subTest(why=why):
                with self.assertRaisesRegex(RunFailed, why):
                    self.show(0, answers)
                run = self.show(0, answers, check=False)
                self.assertEqual(run.ending, "killed")
                self.assertEqual(len(run.dialogs), 1)

    def test_left_dialog_can_be_answered_later(self):
        left = self.show(36, [LEAVE])
        self.assertEqual(left.ending, "left running")
        later = self.box.attach(left.pid, [IDNO])
        self.assertEqual(later.transcript, expected_transcript([(36, TEXT, IDNO)], exit_code=IDNO))

    def test_close_ends_the_box(self):
        run = self.show(0, [CLOSE])
        self.assertEqual(run.dialogs[0].answer, CLOSE)
        # Windows answers IDOK for a closed OK box, Wine IDCANCEL; either way it ended.
        self.assertIn(run.exit_code, (IDOK, IDCANCEL))

    def test_full_exit_code_and_crash(self):
        for behaviour, code in [("exit 300", 300), ("exit 0xC0000135", 0xC0000135), ("crash", 0xC0000005)]:
            with self.subTest(behaviour):
                inst = self.box.make_installation()
                inst.set_behaviour(behaviour + "\n")
                self.assertEqual(self.box.run_program(inst.electron_exe).exit_code, code)

    def test_electron_double_writes_the_marker_bytes_and_records_its_start(self):
        inst = self.box.make_installation()
        inst.set_behaviour("marker A\\x00B\\n한\\\\\nexit 7\n")
        marker = self.box.temp_dir / "marker.txt"
        env = self.box.base_environment()
        env["WRENBARROW_STARTUP_MARKER"] = self.box.to_windows(marker)
        app = self.box.to_windows(inst.app_dir)
        run = self.box.run_program(inst.electron_exe, args=[app], env=env, cwd=inst.install_dir)
        self.assertEqual(run.exit_code, 7)
        self.assertEqual(marker.read_bytes(), "A\0B\n한\\".encode())
        record = inst.electron_record()
        self.assertEqual(record["argv"][1:], [app])
        self.assertEqual(record["cwd"], self.box.to_windows(inst.install_dir))
        self.assertEqual(record["env"]["WRENBARROW_STARTUP_MARKER"], self.box.to_windows(marker))

    def test_program_gets_exact_arguments_and_environment(self):
        args = ["", "two words", 'he said "hi"', "C:\\dir with space\\", "a\\\\b", "한글 이름", "end\\"]
        env = {"SystemRoot": "C:\\windows", "PATH": "C:\\testbin", "EMPTY": "", "ARGV_ECHO_EXIT": "0x2A"}
        run = self.box.run_program(self.box.bin_dir / "argv_echo.exe", args=args, env=env)
        echo = json.loads(run.stdout)
        self.assertEqual(run.exit_code, 42)
        self.assertEqual(echo["argv"][1:], args)
        self.assertEqual(echo["crt_argv"][1:], args)
        # Wine adds its WINE* variables and SystemDrive to every block.
        added_by_wine = {k for k in echo["env"] if k.upper().startswith("WINE") or k == "SystemDrive"}
        self.assertEqual({k: v for k, v in echo["env"].items() if k not in added_by_wine}, env)

    def test_tasklist_double_follows_its_files(self):
        self.box.install_doubles("tasklist", files={"tasklist.out": b'"electron.exe","12"\r\n', "tasklist.code": "3"})
        run = self.box.run_program(self.box.bin_dir / "tasklist.exe", args=["/FI", "IMAGENAME eq electron.exe"])
        self.assertEqual((run.exit_code, run.stdout), (3, b'"electron.exe","12"\r\n'))
        self.assertTrue(self.box.bin_file("tasklist.log").decode().endswith('/FI "IMAGENAME eq electron.exe"\n'))

    def test_cscript_shim_runs_jscript_through_the_real_host(self):
        script = self.box.drive_c / "quit.js"
        script.write_text("WScript.Quit(WScript.Arguments.length + 10);\n")
        run = self.box.run_program(self.box.bin_dir / "cscript.exe",
                                   args=["//Nologo", "//E:JScript", self.box.to_windows(script), "a", "b c"])
        self.assertEqual(run.exit_code, 12)
        logged = json.loads(self.box.bin_file("cscript.log").decode().splitlines()[-1])
        self.assertEqual(logged["argv"][1:], ["//Nologo", "//E:JScript", "C:\\quit.js", "a", "b c"])


if __name__ == "__main__":
    unittest.main()
