"""The payload overlay under Wine with real files: what lands in the new application directory, and a staged
file that cannot be written."""

import os
import re
import unittest
import zipfile

import test_staging
from harness import BUILD_DIR, IDYES, Sandbox, snapshot

PAYLOAD_ARCHIVE = BUILD_DIR / "payload" / "payload.zip"


def archive_members():
    """The embedded archive's files, read by Python's own zip reader."""
    with zipfile.ZipFile(PAYLOAD_ARCHIVE) as archive:
        return {name: archive.read(name) for name in archive.namelist()}


class PayloadOverlayTest(unittest.TestCase):
    maxDiff = None

    def test_payload_files_replace_their_namesakes_in_full_and_the_rest_stays(self):
        with Sandbox(self) as box:
            installation = box.make_installation()
            box.install_doubles("tasklist", "cscript")
            installation.set_behaviour(test_staging.QUICK_READY)
            app = installation.app_dir
            members = archive_members()
            # Longer than the new main.js: a file that is not cut first keeps a tail of the old one.
            (app / "main.js").write_bytes(b"// old main process\n" * (len(members["main.js"]) // 10))
            (app / "index.html").write_bytes(b"<p>old</p>")
            (app / "index.html").chmod(0o444)
            (app / "tray.png").write_bytes(b"old tray icon")
            os.setxattr(app / "tray.png", "user.DOSATTRIB", b"0x2")
            (app / "notes.txt").write_bytes(b"kept by the copy")
            before = snapshot(app)

            test_staging.StagingTest.successful_run(self, box, installation)

            after = snapshot(app)
            for name, data in members.items():
                self.assertEqual((app / name).read_bytes(), data, name)
                self.assertEqual(after[name][2], test_staging.NORMAL_FILE, name)
            self.assertEqual(set(members), set(test_staging.test_launch.PAYLOAD_FILES))
            untouched = {path: entry for path, entry in before.items() if path not in members}
            self.assertEqual(test_staging.without_payload(after), test_staging.as_copied(untouched))
            self.assertIn("preload.js", untouched)

    def test_a_staged_file_that_cannot_be_written_ends_the_run_with_the_platform_error(self):
        with Sandbox(self) as box:
            installation = box.make_installation()
            box.install_doubles("tasklist", "cscript")
            # A folder of a payload name: the copy reproduces it, and a folder cannot be opened as a file.
            (installation.app_dir / "main.js").unlink()
            (installation.app_dir / "main.js").mkdir()
            before = snapshot(installation.app_dir)
            run = box.run_wizard([IDYES, test_staging.IDOK])
            stage = re.escape(box.to_windows(installation.app_dir)) + r"\.stage-" + test_staging.STAMP
            # ERROR_ACCESS_DENIED: Windows words it "Access is denied.", Wine "Access denied."; the text is the
            # system's own either way.
            test_staging.StagingTest.assert_refused(self, box, installation, before, run,
                                                    rf"open {stage}\\main\.js: Access (is )?denied\.")


if __name__ == "__main__":
    unittest.main()
