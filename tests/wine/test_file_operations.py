"""The wizard's file operations under Wine, called directly through programs/fs_probe.cpp.

The reasons in error texts are Wine's wording of the system messages (Windows words them differently); the
part before them, the operation and the path, is the wizard's own.
"""

import json
import os
import re
import shutil
import unittest

from harness import PROGRAMS_DIR, Sandbox

READ_ONLY, HIDDEN, DIRECTORY, ARCHIVE = 0x1, 0x2, 0x10, 0x20


class FileOperationsTest(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.box = Sandbox(name="FileOperationsTest").__enter__()
        cls.probe_exe = cls.box.bin_dir / "fs_probe.exe"
        shutil.copy2(PROGRAMS_DIR / "fs_probe.exe", cls.probe_exe)

    @classmethod
    def tearDownClass(cls):
        cls.box.__exit__(None, None, None)

    def setUp(self):
        self.root = self.box.drive_c / "작업 폴더" / self._testMethodName
        self.root.mkdir(parents=True)

    def win(self, path):
        return self.box.to_windows(path)

    def probe(self, *commands, env=None):
        """Runs the commands (tuples of texts and paths) in one probe; gives their results in order."""
        infile, outfile = self.root / "commands.txt", self.root / "results.txt"
        infile.write_text("".join("\t".join(self.win(a) if isinstance(a, os.PathLike) else a for a in c) + "\n"
                                  for c in commands), encoding="utf-8")
        run = self.box.run_program(self.probe_exe, [self.win(infile), self.win(outfile)], env=env)
        self.assertEqual(run.exit_code, 0, run.stderr)
        results = [json.loads(line) for line in outfile.read_text(encoding="utf-8").splitlines()]
        infile.unlink()
        outfile.unlink()
        return results

    def check(self, cases, **probe_options):
        """cases: (command, expected) with expected {"value": text} or {"error": regex}."""
        results = self.probe(*(command for command, _ in cases), **probe_options)
        for (command, expected), result in zip(cases, results):
            with self.subTest(command=command):
                if "error" in expected:
                    self.assertIn("error", result)
                    self.assertRegex(result["error"], "^" + expected["error"] + "$")
                else:
                    self.assertEqual(result, expected)

    def failure(self, operation, *paths, reason=".+"):
        return {"error": re.escape(f"{operation} {' '.join(self.win(p) for p in paths)}: ") + reason}

    def attributes(self, path):
        return int(self.probe(("attributes", path))[0]["value"], 16)

    def test_status_without_following_links(self):
        folder, plain = self.root / "folder", self.root / "plain.txt"
        folder.mkdir()
        plain.write_bytes(b"x")
        marked = self.root / "read-only hidden.txt"
        marked.write_bytes(b"y")
        marked.chmod(0o444)
        os.setxattr(marked, "user.DOSATTRIB", b"0x2")
        os.symlink(folder, self.root / "dir-link")
        os.symlink(plain, self.root / "file-link")
        self.check([
            (("stat", folder), {"value": "directory"}),
            (("stat", plain), {"value": "regular"}),
            (("stat", marked), {"value": "regular"}),
            # Wine's only links are Unix ones: a directory link carries the reparse attribute without a tag,
            # which counts as a directory; a file link looks like the file. Windows links carry their tags.
            (("stat", self.root / "dir-link"), {"value": "directory"}),
            (("stat", self.root / "file-link"), {"value": "regular"}),
            (("stat", folder / "NUL"), {"value": "other"}),
            (("stat", self.root / "missing"), self.failure("lstat", self.root / "missing", reason="File not found\\.")),
            (("stat", self.root / "missing" / "x"),
             self.failure("lstat", self.root / "missing" / "x", reason="Path not found\\.")),
        ])

    def test_listing(self):
        folder = self.root / "folder"
        for name in ("b", "A", "가 나", "sub"):
            (folder / name).mkdir(parents=True)
        (self.root / "empty").mkdir()
        (self.root / "file").write_bytes(b"")
        self.check([
            (("list", folder), {"value": "A/b/sub/가 나"}),
            (("list", self.root / "empty"), {"value": ""}),
            (("list", self.root / "file"), self.failure("readdir", self.root / "file")),
            (("list", self.root / "missing"), self.failure("readdir", self.root / "missing")),
        ])

    def test_making_directories(self):
        nested = self.root / "a" / "b 나" / "c"
        (self.root / "in the way").write_bytes(b"file")
        self.check([
            (("mkdirs", nested), {"value": ""}),
            (("mkdirs", nested), {"value": ""}),  # an existing directory is fine
            (("mkdirs", self.root / "in the way"), self.failure("mkdir", self.root / "in the way")),
            # The error names the part that could not be made: the file in the way.
            (("mkdirs", self.root / "in the way" / "sub"), self.failure("mkdir", self.root / "in the way")),
        ])
        self.assertTrue(nested.is_dir())
        self.assertEqual((self.root / "in the way").read_bytes(), b"file")

    def test_renaming(self):
        source, moved, occupied = self.root / "source", self.root / "moved 나", self.root / "occupied"
        (source / "inner").mkdir(parents=True)
        (occupied / "x").mkdir(parents=True)
        self.check([
            (("rename", source, moved), {"value": ""}),
            (("rename", moved, occupied), self.failure("rename", moved, occupied)),
            (("rename", source, moved), self.failure("rename", source, moved, reason="File not found\\.")),
        ])
        self.assertTrue((moved / "inner").is_dir())
        self.assertTrue((occupied / "x").is_dir())

    def test_creating_truncating_and_reading_files(self):
        data = bytes(range(256))
        new, read_only, existing = self.root / "new.bin", self.root / "read-only.bin", self.root / "existing.txt"
        existing.write_bytes(b"there before")
        longer, hidden = self.root / "longer.txt", self.root / "hidden.txt"
        longer.write_bytes(b"a much longer text than what replaces it")
        hidden.write_bytes(b"hidden text")
        os.setxattr(hidden, "user.DOSATTRIB", b"0x2")
        self.check([
            (("create", new, "600", data.hex()), {"value": ""}),
            (("read", new), {"value": data.hex()}),
            (("create", read_only, "400", "00"), {"value": ""}),
            (("create", existing, "600", b"overwritten".hex()), self.failure("open", existing,
                                                                             reason="File exists\\.")),
            (("truncate", longer, "600", b"short".hex()), {"value": ""}),
            # CREATE_ALWAYS would refuse an existing hidden file on Windows; truncating does not.
            (("truncate", hidden, "600", b"new".hex()), {"value": ""}),
            (("truncate", self.root / "fresh.txt", "600", b"fresh".hex()), {"value": ""}),
            (("read", self.root / "missing"), self.failure("open", self.root / "missing", reason="File not found\\.")),
            (("read", self.root), self.failure("open", self.root)),
        ])
        self.assertEqual(existing.read_bytes(), b"there before")
        self.assertEqual(longer.read_bytes(), b"short")
        self.assertEqual(hidden.read_bytes(), b"new")
        self.assertEqual((self.root / "fresh.txt").read_bytes(), b"fresh")
        self.assertEqual(self.attributes(new), ARCHIVE)
        self.assertEqual(self.attributes(read_only) & READ_ONLY, READ_ONLY)

    def test_the_temporary_folder_keeps_a_trailing_backslash_only_at_a_drive_root(self):
        for tmp, expected in [("C:\\tmp-x\\", "C:\\tmp-x"), ("C:\\tmp-y", "C:\\tmp-y"), ("C:\\", "C:\\")]:
            with self.subTest(tmp=tmp):
                env = self.box.base_environment()
                env.update({"TMP": tmp, "TEMP": tmp})
                self.check([(("tempdir",), {"value": expected})], env=env)

    def test_temporary_files_are_new_ordinary_files_with_a_decimal_number(self):
        name = re.escape(self.win(self.root) + "\\wb-shortcut-") + "(0|[1-9][0-9]*)" + re.escape(".js")
        missing = re.escape(self.win(self.root / "missing") + "\\wb-shortcut-") + "(0|[1-9][0-9]*)" + re.escape(".js")
        first, second, absent = self.probe(("tempfile", self.root, "wb-shortcut-", ".js"),
                                           ("tempfile", self.root, "wb-shortcut-", ".js"),
                                           ("tempfile", self.root / "missing", "wb-shortcut-", ".js"))
        self.assertRegex(first["value"], "^" + name + "$")
        self.assertRegex(second["value"], "^" + name + "$")
        self.assertNotEqual(first["value"], second["value"])
        self.assertEqual(self.box.to_unix(first["value"]).read_bytes(), b"")
        self.assertEqual(self.attributes(self.box.to_unix(first["value"])), ARCHIVE)
        # Only a taken name draws again: a missing folder fails at once, with the drawn name.
        self.assertRegex(absent["error"], "^open " + missing + ": Path not found\\.$")

    def test_paths_beyond_max_path_work_and_keep_their_form_in_texts(self):
        top = self.root / "long"
        deep = top.joinpath(*(f"level {n:02d} 깊은 폴더 이름" for n in range(16)))
        self.assertGreater(len(self.win(deep)), 300)
        self.check([
            (("mkdirs", deep), {"value": ""}),
            (("create", deep / "f.txt", "600", b"far".hex()), {"value": ""}),
            (("read", deep / "f.txt"), {"value": b"far".hex()}),
            (("stat", deep / "f.txt"), {"value": "regular"}),
            (("list", deep), {"value": "f.txt"}),
            (("rename", deep / "f.txt", deep / "g.txt"), {"value": ""}),
            (("create", deep / "g.txt", "600", ""), self.failure("open", deep / "g.txt", reason="File exists\\.")),
            (("remove", top), {"value": ""}),
        ])
        self.assertFalse(top.exists())


if __name__ == "__main__":
    unittest.main()
