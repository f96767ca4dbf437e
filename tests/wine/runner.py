"""Runs the Wine tests and ends with one line: wine: N passed, N failed.

Without arguments every tests/wine/test_*.py runs; arguments name modules,
classes or tests (test_entry, test_entry.EntryTest, ...). --jobs N runs each
test class in a process of its own (its own X server and prefixes), N at a
time, and prints each class's report when it ends.
"""

import argparse
import concurrent.futures
import subprocess
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
SUMMARY = "wine: {} passed, {} failed"


def load(names):
    sys.path.insert(0, str(HERE))
    if names:
        return unittest.defaultTestLoader.loadTestsFromNames(names)
    return unittest.defaultTestLoader.discover(str(HERE), pattern="test_*.py", top_level_dir=str(HERE))


def flatten(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from flatten(item)
        else:
            yield item


def tests_by_class(suite):
    """The test ids of the suite grouped by their class, in order."""
    groups = {}
    for test in flatten(suite):
        if type(test).__module__ == "unittest.loader":
            name = test_id = test._testMethodName  # a module that failed to import: its worker reports it
        else:
            name, test_id = f"{type(test).__module__}.{type(test).__qualname__}", test.id()
        groups.setdefault(name, []).append(test_id)
    return list(groups.values())


def run_here(names):
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(load(names))
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    passed = result.testsRun - failed - len(result.skipped) - len(result.expectedFailures)
    return passed, failed, result.testsRun


def run_worker(test_ids):
    """One test class in its own process; its report and its counts."""
    worker = subprocess.run([sys.executable, __file__, "--worker", *test_ids], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, encoding="utf-8", errors="replace")
    lines = worker.stdout.rstrip("\n").split("\n")
    counts = lines[-1].split()
    if worker.returncode not in (0, 1) or len(counts) != 5 or counts[0] != "worker:":
        return worker.stdout + f"\n{test_ids[0]}: the worker ended with status {worker.returncode} and no counts", 0, 1
    return "\n".join(lines[:-1]), int(counts[1]), int(counts[3])


def run_spread(names, jobs):
    passed = failed = 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        reports = [pool.submit(run_worker, group) for group in tests_by_class(load(names))]
        for report in concurrent.futures.as_completed(reports):
            text, worker_passed, worker_failed = report.result()
            print(text, flush=True)
            passed += worker_passed
            failed += worker_failed
    return passed, failed, passed + failed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--worker", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("names", nargs="*")
    options = parser.parse_args()
    if options.worker:
        passed, failed, ran = run_here(options.names)
        print(f"worker: {passed} passed, {failed} failed", flush=True)
        return 1 if failed else 0
    if options.jobs > 1:
        passed, failed, ran = run_spread(options.names, options.jobs)
    else:
        passed, failed, ran = run_here(options.names)
    print(SUMMARY.format(passed, failed))
    return 1 if failed or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
