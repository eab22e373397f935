#!/usr/bin/env python3
"""Runs a test that reads measured files of other projects, or skips it.

    shared_data_test.py <folder> <command> [arguments...]

The measured files are read in place from shared/data beside the project root;
a clone of the project alone does not have them. When <folder> is there the
command runs in this process's place. When it is absent the test is skipped
(exit status 77, which CTest counts as skipped), with one line naming the
folder; with SUITE_REQUIRE_SHARED_DATA=1 in the environment it fails instead,
naming the folder.
"""
import os
import sys

SKIPPED = 77


def main(argv):
    if len(argv) < 3:
        print("usage: shared_data_test.py <folder> <command> [arguments...]", file=sys.stderr)
        return 2
    folder, command = argv[1], argv[2:]
    if os.path.isdir(folder):
        os.execvp(command[0], command)
    if os.environ.get("SUITE_REQUIRE_SHARED_DATA") == "1":
        print(f"FAILED: the measured files are missing: {folder} is absent "
              "(SUITE_REQUIRE_SHARED_DATA=1 asks for them)", flush=True)
        return 1
    print(f"SKIPPED: the measured files are missing: {folder} is absent "
          "(put shared/data beside the project to run this test)", flush=True)
    return SKIPPED


if __name__ == "__main__":
    sys.exit(main(sys.argv))
