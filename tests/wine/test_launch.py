"""The end of the run under Wine: the desktop shortcut, the launch of the updated app and its start-up watch."""

import json
import subprocess
import time
import unittest

from harness import (CONFIRMATION_TEXT, IDOK, IDYES, LEAVE, Sandbox, diff_snapshots, embedded_archive,
                     expected_transcript)

SUCCESS_TEXT = "Wrenbarrow v0.27.0 앱 화면 실행 확인 완료!\n기존 서버와 월드 데이터는 유지됩니다."
SHORTCUT_FAILED_LINE = "\n새 바로가기 생성 실패: 기존 바로가기로 실행할 수 있습니다."
PAYLOAD_FILES = {"main.js", "domain.js", "network.js", "igd.js", "index.html", "renderer.js", "package.json",
                 "firewall.exe", "upnp-helper.js", "logo.ico", "logo.webp", "tray.png"}


def applied_text(backup_dir, shortcut_failed=False):
    return ("업데이트 파일 적용 완료! 서버 및 월드 데이터는 변경하지 않았습니다.\n기존 앱 백업: " + backup_dir +
            (SHORTCUT_FAILED_LINE if shortcut_failed else "") +
            "\n\n확인을 누르면 최신 앱을 실행하고 시작 상태를 확인합니다.")


def escaped(data):
    """The electron double's marker syntax for arbitrary bytes."""
    return "".join(chr(b) if 0x20 < b < 0x7F and b != 0x5C else f"\\x{b:02x}" for b in data)


class LaunchedRun:
    """One wizard run against a fresh sample installation, with the names it used."""

    def __init__(self, box, behaviour, answers, **run_options):
        self.box = box
        self.installation = box.make_installation()
        box.install_doubles("tasklist", "cscript")
        self.installation.set_behaviour(behaviour)
        self.run = box.run_wizard(answers, **run_options)
        backups = sorted(self.installation.app_dir.parent.glob("app.backup-*"))
        self.backup = backups[-1] if backups else None
        self.stamp = self.backup.name[len("app.backup-"):] if self.backup else None

    def win(self, path):
        return self.box.to_windows(path)

    @property
    def log_dir(self):
        return self.installation.data_root / "UpdateLogs"

    @property
    def marker(self):
        return self.log_dir / f"startup-{self.stamp}.txt"

    @property
    def electron_log(self):
        return self.log_dir / f"electron-{self.stamp}.log"

    def head(self, shortcut_failed=False):
        return [(36, CONFIRMATION_TEXT, IDYES), (64, applied_text(self.win(self.backup), shortcut_failed), IDOK)]

    def exit_text(self, result):
        return (f"업데이트 파일 적용 완료, 앱이 시작 중 종료되었습니다: {result}\n실행 로그: {self.win(self.electron_log)}"
                f"\n시작 상태: {self.win(self.marker)}")


def script_files(box):
    return sorted(p.name for p in box.temp_dir.glob("wb-shortcut-*.js"))


def shortcut_info(box):
    """What an independent parser reads from the Desktop's Wrenbarrow.lnk."""
    lnk = box.desktop / "Wrenbarrow.lnk"
    return subprocess.run(["lnkinfo", str(lnk)], capture_output=True, text=True, check=True).stdout


def assert_shortcut_starts(test, box, installation):
    info = shortcut_info(box)
    exe = box.to_windows(installation.electron_exe)
    # Wine stores the link's local path only in the ANSI code page (Windows adds a Unicode copy),
    # so the parser shows each Korean letter as "?"; the Unicode strings below are exact.
    ansi_exe = "".join(c if ord(c) < 0x80 else "?" for c in exe)
    test.assertIn(f"Local path\t\t\t: {ansi_exe}", info)
    test.assertIn(f'Command line arguments\t\t: "{box.to_windows(installation.app_dir)}"', info)
    test.assertIn(f"Working directory\t\t: {box.to_windows(installation.install_dir)}", info)
    test.assertIn(f"Icon location\t\t\t: {exe}", info)


def startup_flags(entry):
    return entry["startup_flags"], entry["show_window"]


HIDDEN = (0x101, 0)  # STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES, SW_HIDE
NO_SHOW_OVERRIDE = (0x100, 0)  # STARTF_USESTDHANDLES alone


class SuccessRoadTest(unittest.TestCase):
    def test_a_complete_run_updates_starts_the_app_and_leaves_only_backup_logs_and_shortcut(self):
        with Sandbox(self) as box:
            behaviour = "sleep 300\nmarker READY\\n0.27.0\nsleep 5000\nmarker STILL RUNNING\nsleep 60000\n"
            launched = LaunchedRun(box, behaviour, [IDYES, IDOK, LEAVE],
                                   env={"ELECTRON_ENABLE_LOGGING": "0", "electron_log_file": "x"})
            run = launched.run
            installation = launched.installation
            self.assertIsNotNone(launched.backup, run.transcript)
            self.assertEqual(len(launched.stamp), 22)
            # The success dialog is up: clean-up has not run yet, so the script is still there.
            (script_file,) = box.temp_dir.glob("wb-shortcut-*.js")
            self.assertEqual(len(script_file.read_bytes()), 243)
            self.assertEqual(run.transcript, expected_transcript(launched.head() + [(64, SUCCESS_TEXT, LEAVE)],
                                                                 exit_code="left running"))
            run = box.attach(run.pid, [IDOK])
            self.assertEqual(run.transcript, expected_transcript([(64, SUCCESS_TEXT, IDOK)]))
            self.assertEqual(script_files(box), [])

            app_dir = installation.app_dir
            self.assertEqual(list(app_dir.parent.glob("app.stage-*")), [])
            # The files as the archive inside the program holds them, whatever follows its data (a signature).
            with embedded_archive() as archive:
                self.assertEqual(set(archive.namelist()), PAYLOAD_FILES)
                for name in sorted(PAYLOAD_FILES):
                    self.assertEqual((app_dir / name).read_bytes(), archive.read(name), name)
            self.assertEqual(json.loads((app_dir / "package.json").read_text())["version"], "0.27.0")
            self.assertEqual(json.loads((launched.backup / "package.json").read_text())["version"], "0.26.3")
            self.assertEqual((app_dir / "preload.js").read_bytes(), (launched.backup / "preload.js").read_bytes())

            record = installation.electron_record()
            self.assertEqual(record["argv"][1:], [box.to_windows(app_dir)])
            self.assertIn(" ", record["argv"][1])  # the profile name holds a blank and Korean letters
            self.assertEqual(record["cwd"].rstrip("\\"), box.to_windows(installation.install_dir))
            env = {}
            for name, value in record["env"].items():
                env.setdefault(name.upper(), []).append(value)
            self.assertEqual(env["WRENBARROW_STARTUP_MARKER"], [box.to_windows(launched.marker)])
            self.assertEqual(env["ELECTRON_ENABLE_LOGGING"], ["1"])
            self.assertEqual(env["ELECTRON_LOG_FILE"], [box.to_windows(launched.electron_log)])
            # Windows would apply a show command to the app's first show of its window (Wine does not):
            # the app gets none, while the two console programs are hidden.
            self.assertEqual(startup_flags(record), NO_SHOW_OVERRIDE)
            (tasklist_start,) = [json.loads(line) for line in box.bin_file("tasklist-startup.log").splitlines()]
            self.assertEqual(startup_flags(tasklist_start), HIDDEN)

            # The app outlives the wizard: it writes again after the wizard has ended.
            deadline = time.monotonic() + 15
            while launched.marker.read_bytes() != b"STILL RUNNING" and time.monotonic() < deadline:
                time.sleep(0.2)
            self.assertEqual(launched.marker.read_bytes(), b"STILL RUNNING")

            # The shortcut, read back by an independent parser.
            (call,) = [json.loads(line) for line in box.bin_file("cscript.log").decode("utf-8").splitlines()]
            script = call["argv"][3]
            self.assertRegex(script, r"\\wb-shortcut-\d+\.js$")
            self.assertEqual(box.to_unix(script).parent, box.temp_dir)
            self.assertEqual(call["argv"][1:], ["//Nologo", "//E:JScript", script, box.to_windows(installation.electron_exe),
                                                box.to_windows(installation.app_dir),
                                                box.to_windows(installation.install_dir)])
            self.assertEqual(startup_flags(call), HIDDEN)
            assert_shortcut_starts(self, box, installation)

    def test_a_relative_localappdata_is_handed_on_as_full_paths(self):
        with Sandbox(self) as box:
            # The wizard starts in Downloads, beside AppData.
            relative = "..\\AppData\\Local"
            launched = LaunchedRun(box, "marker READY\\n0.27.0\nsleep 20000\n", [IDYES, IDOK, IDOK],
                                   localappdata=relative)
            installation = launched.installation
            self.assertIsNotNone(launched.backup, launched.run.transcript)
            self.assertEqual(launched.run.transcript,
                             expected_transcript(launched.head() + [(64, SUCCESS_TEXT, IDOK)]))
            record = installation.electron_record()
            self.assertEqual(record["argv"][1:], [box.to_windows(installation.app_dir)])
            self.assertEqual(record["cwd"].rstrip("\\"), box.to_windows(installation.install_dir))
            env = {name.upper(): value for name, value in record["env"].items()}
            self.assertEqual(env["WRENBARROW_STARTUP_MARKER"], box.to_windows(launched.marker))
            self.assertEqual(env["ELECTRON_LOG_FILE"], box.to_windows(launched.electron_log))
            self.assertEqual(env["LOCALAPPDATA"], relative)  # handed on as the wizard got it
            assert_shortcut_starts(self, box, installation)

    def test_a_second_run_leaves_the_first_runs_marker_and_log_untouched(self):
        with Sandbox(self) as box:
            installation = box.make_installation()
            box.install_doubles("tasklist", "cscript")
            log_dir = installation.data_root / "UpdateLogs"
            installation.set_behaviour("log first run\nmarker READY\\n0.27.0\nsleep 2000\n")
            box.run_wizard([IDYES, IDOK, IDOK])
            first = box.snapshot(log_dir)
            self.assertEqual(len(first), 2, first)  # its marker and its log
            installation.set_behaviour("log second run\nmarker READY\\n0.27.0\nsleep 2000\n")
            run = box.run_wizard([IDYES, IDOK, IDOK])
            self.assertEqual([(d.style, d.text) for d in run.dialogs][-1], (64, SUCCESS_TEXT), run.transcript)
            added, removed, changed = diff_snapshots(first, box.snapshot(log_dir))
            self.assertEqual((removed, changed), ([], []))
            self.assertEqual(len(added), 2, added)
            self.assertEqual({(log_dir / name).read_bytes() for name in added if name.endswith(".log")},
                             {b"second run\n"})


class ExistingShortcutTest(unittest.TestCase):
    def test_a_shortcut_already_on_the_desktop_is_replaced_by_a_valid_one(self):
        with Sandbox(self) as box:
            # An older shortcut of the same name, made by the system's own script host.
            maker = box.temp_dir / "old-shortcut.js"
            maker.write_text('var sh = new ActiveXObject("WScript.Shell");'
                             'var l = sh.CreateShortcut(sh.SpecialFolders("Desktop") + "\\\\Wrenbarrow.lnk");'
                             'l.TargetPath = "C:\\\\old\\\\electron.exe"; l.Arguments = "old";'
                             'l.WorkingDirectory = "C:\\\\old"; l.Save();', encoding="ascii")
            box.run_program("C:\\windows\\system32\\cscript.exe", ["//Nologo", box.to_windows(maker)])
            maker.unlink()
            self.assertIn("C:\\old\\electron.exe", shortcut_info(box))
            launched = LaunchedRun(box, "marker READY\\n0.27.0\nsleep 20000\n", [IDYES, IDOK, IDOK])
            self.assertEqual(launched.run.transcript,
                             expected_transcript(launched.head() + [(64, SUCCESS_TEXT, IDOK)]))
            assert_shortcut_starts(self, box, launched.installation)
            self.assertNotIn("C:\\old", shortcut_info(box))


class FailureOutcomeTest(unittest.TestCase):
    def test_each_way_the_app_can_fail_ends_with_its_exact_text(self):
        report = ("ERROR\nTypeError: Cannot read properties of undefined (reading 'send')\n" +
                  "\n".join(f"    at frame{i} (C:\\app\\main.js:{i}:7)" for i in range(60))).encode()
        undecided = [b"READY\n0.26.0", b"READY\r\n0.27.0", b"\xef\xbb\xbfREADY\n0.27.0", b"ready\n0.27.0", b"ERROR"]
        cases = [("error report", f"sleep 200\nmarker {escaped(report)}\nsleep 20000\n",
                  lambda r: "업데이트 파일 적용 완료, 앱 시작 오류:\n" + report.decode() + "\n실행 로그: " +
                  r.win(r.electron_log)),
                 ("clean exit", "sleep 200\nexit 0\n", lambda r: r.exit_text("<nil>")),
                 ("exit code", "exit 3\n", lambda r: r.exit_text("exit status 3")),
                 ("crash", "sleep 200\ncrash\n", lambda r: r.exit_text("exit status 0xc0000005"))]
        cases += [(f"undecided {content!r}", f"marker {escaped(content)}\nsleep 1500\nexit 0\n",
                   lambda r: r.exit_text("<nil>")) for content in undecided]
        for name, behaviour, text in cases:
            with self.subTest(name), Sandbox(self) as box:
                launched = LaunchedRun(box, behaviour, [IDYES, IDOK, IDOK])
                self.assertEqual(launched.run.transcript,
                                 expected_transcript(launched.head() + [(16, text(launched), IDOK)]))
                self.assertEqual(launched.run.exit_code, 0)
                self.assertEqual(script_files(box), [])

    def test_an_error_report_with_a_zero_byte_shows_an_empty_error_dialog(self):
        with Sandbox(self) as box:
            launched = LaunchedRun(box, "sleep 200\nmarker ERROR\\nbad\\0byte\nsleep 20000\n", [IDYES, IDOK, IDOK])
            self.assertEqual(launched.run.transcript, expected_transcript(launched.head() + [(16, "", IDOK)]))
            self.assertEqual(launched.run.dialogs[-1].icon, "error")

    def test_ready_and_exit_at_once_is_decided_by_whichever_event_is_taken(self):
        with Sandbox(self) as box:
            launched = LaunchedRun(box, "marker READY\\n0.27.0\nexit 0\n", [IDYES, IDOK, IDOK])
            self.assertIn(launched.run.transcript, [
                expected_transcript(launched.head() + [(64, SUCCESS_TEXT, IDOK)]),
                expected_transcript(launched.head() + [(16, launched.exit_text("<nil>"), IDOK)])])

    def test_an_app_that_never_reports_ends_at_the_deadline(self):
        with Sandbox(self) as box:
            started = time.monotonic()
            launched = LaunchedRun(box, "hang\n", [IDYES, IDOK, IDOK], timeout=120)
            elapsed = time.monotonic() - started
            text = ("업데이트 파일 적용 완료, 앱 화면 응답을 확인하지 못했습니다.\n실행 로그: " +
                    launched.win(launched.electron_log) + "\n시작 상태: " + launched.win(launched.marker) +
                    "\n앱이 열려 있다면 종료하지 않아도 됩니다.")
            self.assertEqual(launched.run.transcript, expected_transcript(launched.head() + [(16, text, IDOK)]))
            self.assertGreater(elapsed, 40)


class LaunchFailureTest(unittest.TestCase):
    def test_a_runtime_that_cannot_start_keeps_the_update_in_place(self):
        with Sandbox(self) as box:
            installation = box.make_installation()
            box.install_doubles("tasklist", "cscript")
            installation.electron_exe.write_bytes(b"not a program\n")
            run = box.run_wizard([IDYES, IDOK, IDOK])
            backup = box.to_windows(next(installation.app_dir.parent.glob("app.backup-*")))
            prefix = f"업데이트 파일 적용 완료, 앱 시작 실패: fork/exec {box.to_windows(installation.electron_exe)}: "
            self.assertEqual([(d.style, d.text) for d in run.dialogs[:2]],
                             [(36, CONFIRMATION_TEXT), (64, applied_text(backup))])
            self.assertEqual((len(run.dialogs), run.exit_code), (3, 0))
            self.assertTrue(run.dialogs[-1].text.startswith(prefix), run.dialogs[-1].text)
            self.assertEqual(run.dialogs[-1].style, 16)
            self.assertEqual(json.loads((installation.app_dir / "package.json").read_text())["version"], "0.27.0")

    def test_a_log_folder_that_cannot_be_made_ends_before_the_update_applied_dialog(self):
        with Sandbox(self) as box:
            installation = box.make_installation()
            box.install_doubles("tasklist", "cscript")
            (installation.data_root / "UpdateLogs").write_text("in the way")
            run = box.run_wizard([IDYES, IDOK])
            self.assertEqual([d.style for d in run.dialogs], [36, 16])
            self.assertTrue(run.dialogs[1].text.startswith("mkdir "), run.dialogs[1].text)
            self.assertEqual(json.loads((installation.app_dir / "package.json").read_text())["version"], "0.27.0")
            self.assertEqual(installation.electron_record(), None)


class ShortcutFailureTest(unittest.TestCase):
    def test_a_missing_or_failing_script_host_adds_the_line_and_the_launch_goes_on(self):
        for name, doubles, env in [("missing", ("tasklist",), {"PATH": "C:\\testbin"}),
                                   ("failing", ("tasklist", "cscript"), None)]:
            with self.subTest(name), Sandbox(self) as box:
                installation = box.make_installation()
                box.install_doubles(*doubles, files={"cscript.code": "1"} if "cscript" in doubles else None)
                installation.set_behaviour("sleep 200\nmarker READY\\n0.27.0\nsleep 20000\n")
                run = box.run_wizard([IDYES, IDOK, IDOK], env=env)
                backup = box.to_windows(next(installation.app_dir.parent.glob("app.backup-*")))
                self.assertEqual(run.transcript, expected_transcript([
                    (36, CONFIRMATION_TEXT, IDYES), (64, applied_text(backup, shortcut_failed=True), IDOK),
                    (64, SUCCESS_TEXT, IDOK)]))
                self.assertFalse((box.desktop / "Wrenbarrow.lnk").exists())
                self.assertEqual(script_files(box), [])


if __name__ == "__main__":
    unittest.main()
