"""The wizard's entry under Wine: the confirmation, a refusal, the LOCALAPPDATA check, arguments, one
wizard at a time."""

import json
import struct
import subprocess
import unittest

from harness import (CAPTION, CLOSE, CONFIRMATION_TEXT, IDNO, IDOK, IDYES, LEAVE, WIZARD_EXE, Sandbox,
                     diff_snapshots, expected_transcript)

LOCALAPPDATA_FAILED = "LOCALAPPDATA 확인 실패"
DECLINED = expected_transcript([(36, CONFIRMATION_TEXT, IDNO)])
NO_LOCALAPPDATA = expected_transcript([(36, CONFIRMATION_TEXT, IDYES), (16, LOCALAPPDATA_FAILED, IDOK)])
ALREADY_RUNNING = expected_transcript([(64, "업그레이드 마법사가 이미 실행 중입니다.", IDOK)])
SUCCESS_TEXT = "Wrenbarrow v0.27.0 앱 화면 실행 확인 완료!\n기존 서버와 월드 데이터는 유지됩니다."
ODD_ARGUMENTS = ["/S", "--silent", "한글 인자", "", 'say "hi"', "C:\\dir with space\\"]


class EntryTest(unittest.TestCase):
    def test_declining_shows_only_the_confirmation_and_touches_nothing(self):
        with Sandbox(self) as box:
            box.make_installation()
            box.install_doubles()
            before = box.snapshot(box.users_dir)
            bin_before = box.snapshot(box.bin_dir)
            run = box.run_wizard([IDNO])
            self.assertEqual(run.transcript, DECLINED)
            (dialog,) = run.dialogs
            self.assertEqual((dialog.caption, dialog.icon), (CAPTION, "question"))
            self.assertEqual([(b["id"], b["default"]) for b in dialog.buttons], [(IDYES, True), (IDNO, False)])
            self.assertEqual(diff_snapshots(before, box.snapshot(box.users_dir)), ([], [], []))
            # No child process either: the doubles would have left their logs.
            self.assertEqual(box.snapshot(box.bin_dir), bin_before)

    # Windows keeps a Yes/No box up on WM_CLOSE; Wine ends it with IDCANCEL, which
    # shows that an answer other than Yes or No is taken as a refusal too.
    def test_closing_the_confirmation_counts_as_declining(self):
        with Sandbox(self) as box:
            box.make_installation()
            before = box.snapshot(box.users_dir)
            run = box.run_wizard([CLOSE])
            self.assertEqual(run.transcript, expected_transcript([(36, CONFIRMATION_TEXT, CLOSE)]))
            self.assertEqual(diff_snapshots(before, box.snapshot(box.users_dir)), ([], [], []))

    def test_missing_localappdata_ends_with_the_error_dialog(self):
        for case, value in [("empty", ""), ("unset", None)]:
            with self.subTest(case), Sandbox(self) as box:
                box.make_installation()
                box.install_doubles()
                before = box.snapshot(box.drive_c / "users")
                run = box.run_wizard([IDYES, IDOK], localappdata=value)
                self.assertEqual(run.transcript, NO_LOCALAPPDATA)
                self.assertEqual(run.dialogs[1].icon, "error")
                self.assertEqual(diff_snapshots(before, box.snapshot(box.users_dir)), ([], [], []))
                self.assertIsNone(box.bin_file("tasklist.log"))

    def test_command_line_arguments_change_nothing(self):
        with Sandbox(self) as box:
            box.make_installation()
            before = box.snapshot(box.users_dir)
            self.assertEqual(box.run_wizard([IDNO], args=ODD_ARGUMENTS).transcript, DECLINED)
            run = box.run_wizard([IDYES, IDOK], localappdata=None, args=ODD_ARGUMENTS)
            self.assertEqual(run.transcript, NO_LOCALAPPDATA)
            self.assertEqual(diff_snapshots(before, box.snapshot(box.users_dir)), ([], [], []))

    def test_confirmation_screenshot_is_saved(self):
        with Sandbox(self) as box:
            run = box.run_wizard([IDNO], screenshots=True)
            png = run.dialogs[0].screenshot.read_bytes()
            self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
            width, height = struct.unpack(">II", png[16:24])
            # Three lines of text, an icon and two buttons cannot fit a smaller box.
            self.assertGreater(width, 250)
            self.assertGreater(height, 100)


class SingleRunTest(unittest.TestCase):
    def test_a_second_wizard_ends_at_once_and_the_disk_shows_one_upgrade(self):
        with Sandbox(self) as box:
            installation = box.make_installation()
            box.install_doubles("tasklist", "cscript")
            # The app keeps running after the first wizard has ended.
            installation.set_behaviour("sleep 300\nmarker READY\\n0.27.0\nsleep 60000\n")
            first = box.run_wizard([LEAVE])
            self.assertEqual(first.transcript,
                             expected_transcript([(36, CONFIRMATION_TEXT, LEAVE)], exit_code="left running"))

            before = box.snapshot(box.users_dir)
            second = box.run_wizard([IDOK])
            self.assertEqual(second.transcript, ALREADY_RUNNING)
            self.assertEqual(second.dialogs[0].icon, "information")
            self.assertEqual(diff_snapshots(before, box.snapshot(box.users_dir)), ([], [], []))
            self.assertIsNone(box.bin_file("tasklist.log"))

            # Still held at the first wizard's last dialog, after its swap and launch.
            first = box.attach(first.pid, [IDYES, IDOK, LEAVE])
            self.assertEqual(first.dialogs[-1].text, SUCCESS_TEXT, first.transcript)
            self.assertEqual(box.run_wizard([IDOK]).transcript, ALREADY_RUNNING)
            self.assertEqual(box.attach(first.pid, [IDOK]).ending, 0)

            resources = installation.app_dir.parent
            self.assertEqual(len(list(resources.glob("app.backup-*"))), 1)
            self.assertEqual(list(resources.glob("app.stage-*")), [])
            self.assertEqual(len(list((installation.data_root / "UpdateLogs").glob("startup-*.txt"))), 1)
            self.assertEqual(json.loads((installation.app_dir / "package.json").read_text())["version"], "0.27.0")
            # Released when the wizard ends, though the app it started runs on.
            self.assertEqual(box.run_wizard([IDNO]).transcript, DECLINED)


class ImportTableTest(unittest.TestCase):
    def test_user32_is_bound_at_run_time_not_imported(self):
        dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(WIZARD_EXE)], capture_output=True,
                              text=True, check=True).stdout
        imported = [line.split(":", 1)[1].strip().lower() for line in dump.splitlines() if "DLL Name:" in line]
        self.assertIn("kernel32.dll", imported)
        self.assertNotIn("user32.dll", imported)


if __name__ == "__main__":
    unittest.main()
