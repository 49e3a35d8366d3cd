"""checkdigit-batch against a filter that reads the same file and writes one byte and an LF for
each line, computing nothing (bench/line_filter.c): the tool's wall and CPU time as a ratio to
the filter's, pair by pair, so that a drift in the machine's speed touches both alike. For 10^6
and 10^7 random codes of 8 to 20 characters, in each mode (the default, -a, and -c on the codes
with their check characters) and on each kernel path that the tool runs here (CHECKDIGIT_KERNEL),
on one thread (the tool's threads: bench/batch_threads_benchmark.py).
Each row gives the median ratio of the pairs and their range, and the median times.

usage: python3 bench/batch_filter_benchmark.py CHECKDIGIT_BATCH LINE_FILTER [PAIRS]
"""

import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def timed(command, environment):
    """Wall and CPU seconds of one run, its output thrown away."""
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=null, env=environment)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{command} failed: status {status}")
    return wall, usage.ru_utime + usage.ru_stime


def kernel_paths(batch):
    """The paths that the tool names when asked for one it does not know, and of them those that
    it runs here."""
    refusal = subprocess.run(
        [batch], input=b"", capture_output=True, env={**os.environ, "CHECKDIGIT_KERNEL": "?"}
    )
    names = re.search(r"\((.*)\)", refusal.stderr.decode()).group(1).split(", ")
    return [
        name
        for name in names
        if subprocess.run(
            [batch], input=b"", capture_output=True, env={**os.environ, "CHECKDIGIT_KERNEL": name}
        ).returncode
        == 0
    ]


def paired_runs(tool, yardstick, pairs, environment):
    """The (wall, CPU) of the tool and of the yardstick, pair by pair, each pair in turn begun by
    the other, after a warm-up of each with the file in the cache."""
    timed(tool, environment)
    timed(yardstick, environment)
    runs = []
    for pair in range(pairs):
        order = (tool, yardstick) if pair % 2 == 0 else (yardstick, tool)
        first, second = (timed(command, environment) for command in order)
        runs.append((first, second) if pair % 2 == 0 else (second, first))
    return runs


def spread(values):
    return f"{statistics.median(values):5.2f} ({min(values):.2f}-{max(values):.2f})"


def main():
    batch, line_filter = sys.argv[1], sys.argv[2]
    pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 11
    paths = kernel_paths(batch)
    print(f"{pairs} pairs a row; ratio = checkdigit-batch / line filter, median (range)")
    print(
        f"{'codes':>8} {'mode':8} {'path':9} {'wall ratio':>18} {'CPU ratio':>18}"
        f" {'tool ms':>8} {'filter ms':>9}"
    )
    with tempfile.TemporaryDirectory() as work:
        for count in (10**6, 10**7):
            codes = os.path.join(work, "codes.txt")
            checked = os.path.join(work, "checked.txt")
            with open(codes, "wb") as out:
                subprocess.run(
                    ["awk", "-v", f"n={count}", "-f", os.path.join(HERE, "random_codes.awk")],
                    stdout=out,
                    check=True,
                )
            with open(checked, "wb") as out:
                subprocess.run([batch, "-a", codes], stdout=out, check=True)
            for mode, options, file in (
                ("default", [], codes),
                ("-a", ["-a"], codes),
                ("-c", ["-c"], checked),
            ):
                for path in paths:
                    environment = {**os.environ, "CHECKDIGIT_KERNEL": path}
                    tool = [batch, "--threads=1", *options, file]
                    runs = paired_runs(tool, [line_filter, file], pairs, environment)
                    wall = [a[0] / b[0] for a, b in runs]
                    cpu = [a[1] / b[1] for a, b in runs]
                    tool_ms = statistics.median(a[0] for a, _ in runs) * 1000
                    filter_ms = statistics.median(b[0] for _, b in runs) * 1000
                    print(
                        f"{count:>8} {mode:8} {path:9} {spread(wall):>18} {spread(cpu):>18}"
                        f" {tool_ms:8.1f} {filter_ms:9.1f}",
                        flush=True,
                    )


if __name__ == "__main__":
    main()
