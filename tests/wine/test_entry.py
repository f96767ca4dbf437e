"""The wizard's entry under Wine: the confirmation, a refusal, the LOCALAPPDATA check, arguments."""

import struct
import subprocess
import unittest

from harness import (CAPTION, CLOSE, CONFIRMATION_TEXT, IDNO, IDOK, IDYES, WIZARD_EXE, Sandbox, diff_snapshots,
                     expected_transcript)

LOCALAPPDATA_FAILED = "LOCALAPPDATA 확인 실패"
DECLINED = expected_transcript([(36, CONFIRMATION_TEXT, IDNO)])
NO_LOCALAPPDATA = expected_transcript([(36, CONFIRMATION_TEXT, IDYES), (16, LOCALAPPDATA_FAILED, IDOK)])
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


class ImportTableTest(unittest.TestCase):
    def test_user32_is_bound_at_run_time_not_imported(self):
        dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(WIZARD_EXE)], capture_output=True,
                              text=True, check=True).stdout
        imported = [line.split(":", 1)[1].strip().lower() for line in dump.splitlines() if "DLL Name:" in line]
        self.assertIn("kernel32.dll", imported)
        self.assertNotIn("user32.dll", imported)


if __name__ == "__main__":
    unittest.main()
