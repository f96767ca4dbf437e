"""The installation check and the running-app check under Wine, as dialog transcripts of the real wizard.
A tasklist.exe double sits first on PATH: Wine's own tasklist.exe lists nothing."""

import shutil
import unittest

from harness import CONFIRMATION_TEXT, IDOK, IDYES, LEAVE, Sandbox, diff_snapshots, expected_transcript

NOT_FOUND = "기존 앱 설치를 찾지 못했습니다: "
CHECK_FAILED = "실행 중인 앱 확인 실패: "
STILL_RUNNING = "Wrenbarrow 및 실행 중인 Electron 앱을 완전히 종료한 후 다시 실행하세요."
TASKLIST_LINE = 'tasklist.exe /FI "IMAGENAME eq electron.exe" /FO CSV /NH\n'
LISTING = '"ELECTRON.EXE","1234","Console","1","81,234 K"\r\n'
NO_TASKS = "INFO: No tasks are running which match the specified criteria.\r\n"


def refused(text):
    return expected_transcript([(36, CONFIRMATION_TEXT, IDYES), (16, text, IDOK)])


class InstallationCheckTest(unittest.TestCase):
    def refusing_run(self, box, text, **run_options):
        """Runs the wizard, expects the error dialog with `text`, and that nothing on disk changed."""
        before = box.snapshot(box.users_dir)
        run = box.run_wizard([IDYES, IDOK], **run_options)
        self.assertEqual(run.transcript, refused(text))
        self.assertEqual(diff_snapshots(before, box.snapshot(box.users_dir)), ([], [], []))
        return run

    def passing_run(self, box):
        """Runs the wizard past both checks; what later phases do is theirs to test."""
        run = box.run_wizard([IDYES, LEAVE])
        self.assertEqual(len(run.dialogs), 2, run.transcript)
        self.assertFalse(run.dialogs[1].text.startswith((NOT_FOUND, CHECK_FAILED, STILL_RUNNING)), run.transcript)
        self.assertEqual(box.bin_file("tasklist.log"), TASKLIST_LINE.encode())

    def test_missing_install_file_names_its_full_path_and_stops_there(self):
        cases = [
            ("electron.exe", ["electron_exe"], "electron_exe"),
            # With all three gone only the first is named: the later probes are never made.
            ("all three", ["electron_exe", "package.json", "preload.js"], "electron_exe"),
            ("package.json and preload.js", ["package.json", "preload.js"], "package.json"),
            ("preload.js only", ["preload.js"], "preload.js"),
        ]
        for what, removed, named in cases:
            with self.subTest(what), Sandbox(self) as box:
                installation = box.make_installation()
                box.install_doubles("tasklist")
                paths = {"electron_exe": installation.electron_exe,
                         "package.json": installation.app_dir / "package.json",
                         "preload.js": installation.app_dir / "preload.js"}
                for name in removed:
                    paths[name].unlink()
                self.refusing_run(box, NOT_FOUND + box.to_windows(paths[named]))
                self.assertIsNone(box.bin_file("tasklist.log"))

    def test_directory_named_preload_js_passes(self):
        with Sandbox(self) as box:
            installation = box.make_installation()
            (installation.app_dir / "preload.js").unlink()
            (installation.app_dir / "preload.js").mkdir()
            box.install_doubles("tasklist", files={"tasklist.out": NO_TASKS})
            self.passing_run(box)

    def test_informational_text_with_exit_zero_passes(self):
        with Sandbox(self) as box:
            box.make_installation()
            box.install_doubles("tasklist", files={"tasklist.out": NO_TASKS, "tasklist.code": "0"})
            self.passing_run(box)

    def test_listing_with_electron_in_capitals_refuses(self):
        with Sandbox(self) as box:
            box.make_installation()
            box.install_doubles("tasklist", files={"tasklist.out": LISTING})
            self.refusing_run(box, STILL_RUNNING)
            self.assertEqual(box.bin_file("tasklist.log"), TASKLIST_LINE.encode())

    def test_tasklist_exiting_non_zero_refuses_with_its_exit_status(self):
        for code, status in [("1", "exit status 1"), ("0xC0000135", "exit status 0xc0000135")]:
            with self.subTest(code), Sandbox(self) as box:
                box.make_installation()
                # Even a listing that names no electron.exe does not count when the exit status is not 0.
                box.install_doubles("tasklist", files={"tasklist.out": NO_TASKS, "tasklist.code": code})
                self.refusing_run(box, CHECK_FAILED + status)
                self.assertEqual(box.bin_file("tasklist.log"), TASKLIST_LINE.encode())

    def test_tasklist_missing_from_path_refuses_with_the_lookup_text(self):
        with Sandbox(self) as box:
            box.make_installation()
            # Only an empty folder on PATH: Wine's own tasklist.exe in system32 is out of reach.
            self.refusing_run(box, CHECK_FAILED + 'exec: "tasklist.exe": executable file not found in %PATH%',
                              env={"PATH": box.to_windows(box.bin_dir)})

    def test_tasklist_only_in_the_current_folder_refuses(self):
        with Sandbox(self) as box:
            box.make_installation()
            # The wizard runs from Downloads; a tasklist.exe planted beside it must not be run.
            shutil.copy2(box.install_doubles("tasklist") / "tasklist.exe", box.downloads / "tasklist.exe")
            (box.bin_dir / "tasklist.exe").unlink()
            self.refusing_run(box, CHECK_FAILED +
                              'exec: "tasklist.exe": cannot run executable found relative to current directory',
                              env={"PATH": box.to_windows(box.bin_dir)})
            self.assertFalse((box.downloads / "tasklist.log").exists())


if __name__ == "__main__":
    unittest.main()
