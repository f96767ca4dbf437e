"""The staging copy and the swap under Wine: each way a run ends, as its dialogs and the disk afterwards.

The copy itself is seen after a successful run: the new application directory is the staging copy with the
payload written over it, so every file the payload does not replace is the copy's work, and the backup is
the untouched original.
"""

import os
import re
import subprocess
import time
import unittest
from contextlib import contextmanager

import test_launch
from harness import (CONFIRMATION_TEXT, IDOK, IDYES, PROGRAMS_DIR, WINE_BIN, Sandbox, diff_snapshots,
                     expected_transcript, snapshot)

READ_ONLY, HIDDEN, NORMAL_FILE = 0x1, 0x2, 0x20
STAMP = r"\d{8}-\d{6}\.\d{6}"
# Wine's wording for ERROR_SHARING_VIOLATION (32); Windows words it differently.
SHARING_VIOLATION = "Sharing violation."
# Ready at once, alive long enough for the watch to take the report rather than the exit.
QUICK_READY = "marker READY\\n0.27.0\nsleep 5000\n"


def fill_tree(app_dir):
    """Nested and empty folders, Korean names with blanks, binary and multi-chunk files. Gives {name: bytes}."""
    files = {
        "Zeta.txt": b"capital first",
        "alpha.txt": b"small after",
        "lib/deep/deeper/module.js": b"module.exports = 1;\n",
        "한글 폴더/설정 파일.json": '{"이름": "값"}'.encode(),
        "이름에 공백 있는 파일.txt": b"blank\r\nlines\r\n",
        "all-bytes.bin": bytes(range(256)) * 64,
        "large.asar": bytes((i * 131) % 251 for i in range(3 * 1024 * 1024 + 17)),
        "empty-file": b"",
        "readonly.dat": b"read-only source",
        "hidden.dat": b"hidden source",
    }
    for name, data in files.items():
        path = app_dir / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    for empty in ("empty", "lib/empty-inner"):
        (app_dir / empty).mkdir(parents=True)
    (app_dir / "readonly.dat").chmod(0o444)
    os.setxattr(app_dir / "hidden.dat", "user.DOSATTRIB", b"0x2")
    return files


def as_copied(state):
    """A snapshot as the copy should make it: the same bytes, read-only and hidden gone."""
    return {path: (kind, digest, attributes & ~(READ_ONLY | HIDDEN) if kind == "file" else attributes)
            for path, (kind, digest, attributes) in state.items()}


def without_payload(state):
    return {path: entry for path, entry in state.items() if path not in test_launch.PAYLOAD_FILES}


def siblings(installation, kind):
    return sorted(installation.app_dir.parent.glob(f"app.{kind}-*"))


@contextmanager
def held_open(box, mode, *paths):
    """Holds each path open from a program in the prefix (see programs/hold_open.cpp) while the block runs."""
    holders = []
    try:
        for number, path in enumerate(paths):
            ready, release = box.work_dir / f"held-{number}", box.work_dir / f"release-{number}"
            holders.append((release, subprocess.Popen(
                [str(WINE_BIN / "wine64"), str(PROGRAMS_DIR / "hold_open.exe"), mode, box.to_windows(path),
                 box.to_windows(ready), box.to_windows(release)],
                env=box.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)))
            deadline = time.monotonic() + 30
            while not ready.exists():
                if holders[-1][1].poll() is not None or time.monotonic() > deadline:
                    raise AssertionError(f"hold_open could not open {path}")
                time.sleep(0.05)
        yield
    finally:
        for release, holder in holders:
            release.write_text("go")
            holder.wait(30)


class StagingTest(unittest.TestCase):
    maxDiff = None

    def successful_run(self, box, installation):
        run = box.run_wizard([IDYES, IDOK, IDOK])
        backups = siblings(installation, "backup")
        self.assertTrue(backups, run.transcript)
        self.assertEqual(run.transcript, expected_transcript([
            (36, CONFIRMATION_TEXT, IDYES),
            (64, test_launch.applied_text(box.to_windows(backups[-1])), IDOK),
            (64, test_launch.SUCCESS_TEXT, IDOK)]))
        self.assertEqual(siblings(installation, "stage"), [])
        return backups[-1]

    def assert_refused(self, box, installation, before, run, pattern):
        self.assertEqual(len(run.dialogs), 2, run.transcript)
        self.assertEqual(run.transcript, expected_transcript([(36, CONFIRMATION_TEXT, IDYES),
                                                              (16, run.dialogs[1].text, IDOK)]))
        self.assertRegex(run.dialogs[1].text, "^" + pattern + "$")
        self.assertEqual(snapshot(installation.app_dir), before)
        self.assertEqual(siblings(installation, "stage"), [])
        self.assertEqual(siblings(installation, "backup"), [])

    def test_the_copy_is_byte_exact_and_drops_read_only_and_hidden(self):
        with Sandbox(self) as box:
            installation = box.make_installation()
            box.install_doubles("tasklist", "cscript")
            installation.set_behaviour(QUICK_READY)
            fill_tree(installation.app_dir)
            before = snapshot(installation.app_dir)
            self.assertEqual(before["readonly.dat"][2] & READ_ONLY, READ_ONLY)
            self.assertEqual(before["hidden.dat"][2] & HIDDEN, HIDDEN)

            backup = self.successful_run(box, installation)

            self.assertEqual(snapshot(backup), before)
            after = snapshot(installation.app_dir)
            self.assertEqual(without_payload(after), as_copied(without_payload(before)))
            self.assertEqual(after["readonly.dat"][2], NORMAL_FILE)
            self.assertEqual(after["hidden.dat"][2], NORMAL_FILE)
            self.assertEqual(after["empty"], ("dir", "", 0x10))
            self.assertEqual(list((installation.app_dir / "lib" / "empty-inner").iterdir()), [])

    # Wine cannot make a Windows symbolic link or junction (CreateSymbolicLinkW is a stub, the mount-point
    # reparse data is refused). Its only links are Unix ones: a directory link shows as a directory with the
    # reparse attribute but no tag, which counts as a directory, and a file link as a plain file. So both are
    # copied as what they point to. The refusal of real links and junctions is covered by the unit tests.
    def test_unix_links_show_as_what_they_point_to_and_are_copied_as_such(self):
        with Sandbox(self) as box:
            installation = box.make_installation()
            box.install_doubles("tasklist", "cscript")
            installation.set_behaviour(QUICK_READY)
            target = box.work_dir / "link-target"
            (target / "inner").mkdir(parents=True)
            (target / "inner" / "data.bin").write_bytes(b"behind the link")
            (target / "file.txt").write_bytes(b"file behind the link")
            os.symlink(target, installation.app_dir / "linked-dir")
            os.symlink(target / "file.txt", installation.app_dir / "linked-file.txt")
            target_before = snapshot(target)

            backup = self.successful_run(box, installation)

            self.assertEqual(os.readlink(backup / "linked-dir"), str(target))
            self.assertEqual(os.readlink(backup / "linked-file.txt"), str(target / "file.txt"))
            copied = installation.app_dir / "linked-dir"
            self.assertFalse(copied.is_symlink())
            self.assertEqual(snapshot(copied), target_before)
            self.assertFalse((installation.app_dir / "linked-file.txt").is_symlink())
            self.assertEqual((installation.app_dir / "linked-file.txt").read_bytes(), b"file behind the link")
            self.assertEqual(snapshot(target), target_before)

    def test_a_file_held_without_read_sharing_ends_the_run_with_its_open_error(self):
        with Sandbox(self) as box:
            installation = box.make_installation()
            box.install_doubles("tasklist", "cscript")
            fill_tree(installation.app_dir)
            before = snapshot(installation.app_dir)
            app = installation.app_dir
            # Both held: the error names the one met first, the capital one in byte order.
            with held_open(box, "file", app / "alpha.txt", app / "Zeta.txt"):
                run = box.run_wizard([IDYES, IDOK])
            held = re.escape(box.to_windows(app / "Zeta.txt"))
            self.assert_refused(box, installation, before, run, f"open {held}: {re.escape(SHARING_VIOLATION)}")

    def test_a_failing_first_rename_moves_nothing(self):
        with Sandbox(self) as box:
            installation = box.make_installation()
            box.install_doubles("tasklist", "cscript")
            before = snapshot(installation.app_dir)
            # Wine renames a folder with files open inside it; an open handle on the folder itself without
            # delete sharing stops it, as open files inside do on Windows.
            with held_open(box, "dir", installation.app_dir):
                run = box.run_wizard([IDYES, IDOK])
            app = re.escape(box.to_windows(installation.app_dir))
            self.assert_refused(box, installation, before, run,
                                f"rename {app} {app}\\.backup-{STAMP}: {re.escape(SHARING_VIOLATION)}")

    def test_paths_beyond_max_path_are_copied_and_removed_again_after_a_failure(self):
        with Sandbox(self) as box:
            installation = box.make_installation()
            box.install_doubles("tasklist", "cscript")
            installation.set_behaviour(QUICK_READY)
            deep = installation.app_dir.joinpath(*(f"deep folder {level:02d} 깊은 폴더" for level in range(14)))
            deep.mkdir(parents=True)
            (deep / "far.txt").write_bytes(b"far down")
            self.assertGreater(len(box.to_windows(deep / "far.txt")), 300)
            held = installation.app_dir / "zz-held.txt"  # met after the deep tree
            held.write_bytes(b"held")
            before = snapshot(installation.app_dir)

            with held_open(box, "file", held):
                run = box.run_wizard([IDYES, IDOK])
            self.assert_refused(box, installation, before, run,
                                f"open {re.escape(box.to_windows(held))}: {re.escape(SHARING_VIOLATION)}")

            self.successful_run(box, installation)
            relative = deep.relative_to(installation.app_dir) / "far.txt"
            self.assertEqual((installation.app_dir / relative).read_bytes(), b"far down")

    def test_two_runs_leave_two_backups_the_second_holding_what_the_first_installed(self):
        with Sandbox(self) as box:
            installation = box.make_installation()
            box.install_doubles("tasklist", "cscript")
            installation.set_behaviour(QUICK_READY)
            original = snapshot(installation.app_dir)

            first_backup = self.successful_run(box, installation)
            first_install = snapshot(installation.app_dir)
            second_backup = self.successful_run(box, installation)

            self.assertEqual(siblings(installation, "backup"), [first_backup, second_backup])
            self.assertRegex(second_backup.name, f"^app\\.backup-{STAMP}$")
            self.assertEqual(snapshot(first_backup), original)
            self.assertEqual(snapshot(second_backup), first_install)
            self.assertEqual(diff_snapshots(first_install, snapshot(installation.app_dir)), ([], [], []))


if __name__ == "__main__":
    unittest.main()
