#!/usr/bin/env python3
"""Checks that every source file of a build compiles on its own.

The test build batches sources into unity files, where a file may compile only thanks to what
an earlier file of its batch included. This runs each compile command of a build configured
without unity batches (its compile_commands.json) with -fsyntax-only: the compiler reads every
file alone and reports what it misses, without generating code or linking, at a fraction of
the time of a full build.

    scripts/compile-alone.py build/separate/compile_commands.json [JOBS]
"""

import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import time

# Flags that name outputs: a syntax check writes nothing.
OUTPUT_FLAGS = {"-o", "-MF", "-MT", "-MQ"}
DROPPED_FLAGS = {"-c", "-MD", "-MMD"}


def syntax_command(entry):
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    # A compiler launcher such as ccache caches nothing for a syntax check.
    if os.path.basename(words[0]) == "ccache":
        words = words[1:]
    command = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word in OUTPUT_FLAGS:
            skip = True
        elif word not in DROPPED_FLAGS:
            command.append(word)
    return command + ["-fsyntax-only"]


def check(entry):
    result = subprocess.run(syntax_command(entry), cwd=entry["directory"],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return entry["file"], result.returncode, result.stdout


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    with open(sys.argv[1]) as database:
        entries = json.load(database)
    # Sources of the build tree itself (unity batches, should there be any) prove nothing.
    build = os.path.dirname(os.path.abspath(sys.argv[1]))
    entries = [e for e in entries if not os.path.abspath(e["file"]).startswith(build + os.sep)]
    jobs = int(sys.argv[2]) if len(sys.argv) == 3 else os.cpu_count()

    start = time.monotonic()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for file, status, output in pool.map(check, entries):
            if output:
                print(output, end="")
            if status != 0:
                failed.append(file)
    print(f"compile-alone: {len(entries)} files, {len(failed)} failed, "
          f"{time.monotonic() - start:.0f} s")
    for file in failed:
        print(f"  does not compile on its own: {file}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
