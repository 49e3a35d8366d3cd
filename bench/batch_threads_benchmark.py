"""checkdigit-batch on several threads against the filter that reads the same file and computes
nothing (bench/line_filter.c), pair by pair as bench/batch_filter_benchmark.py pairs them: the
tool's wall time as a ratio to the filter's on one thread, on 10^7 codes and on a file of 10^8
(the 10^7 codes ten times), in each mode (the default, -a, and -c on the codes with their check
characters), on 1, 2, 4 and 8 threads and on as many as the default chooses; beside it the floor
of any reader, read() of the file alone (bench/read_file.c), and `cat FILE`. Output goes to
/dev/null. Each row gives the median ratio of the pairs and their range, the median times, and
the load average when the row began.

usage: python3 bench/batch_threads_benchmark.py CHECKDIGIT_BATCH LINE_FILTER READ_FILE [PAIRS]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from batch_filter_benchmark import HERE, paired_runs, spread


def main():
    batch, line_filter, read_file = sys.argv[1:4]
    pairs = int(sys.argv[4]) if len(sys.argv) > 4 else 11
    print(f"{pairs} pairs a row; ratio = wall time / the line filter's, median (range)")
    print(
        f"{'codes':>9} {'mode':8} {'command':14} {'wall ratio':>18} {'ms':>8} {'filter ms':>9}"
        f" {'load':>5}"
    )
    with tempfile.TemporaryDirectory() as work:
        codes = os.path.join(work, "codes.txt")
        checked = os.path.join(work, "checked.txt")
        with open(codes, "wb") as out:
            subprocess.run(
                ["awk", "-v", "n=10000000", "-f", os.path.join(HERE, "random_codes.awk")],
                stdout=out,
                check=True,
            )
        with open(checked, "wb") as out:
            subprocess.run([batch, "-a", codes], stdout=out, check=True)
        for count in (10**7, 10**8):
            if count == 10**8:
                for name in (codes, checked):
                    with open(name + ".10", "wb") as out:
                        for _ in range(10):
                            with open(name, "rb") as part:
                                shutil.copyfileobj(part, out, 1 << 24)
                    os.replace(name + ".10", name)
            rows = [("read", "read()", [read_file, codes]), ("read", "cat", ["cat", codes])]
            for mode, options, file in (
                ("default", [], codes),
                ("-a", ["-a"], codes),
                ("-c", ["-c"], checked),
            ):
                for threads in ("1", "2", "4", "8", "default"):
                    chosen = [] if threads == "default" else [f"--threads={threads}"]
                    rows.append((mode, f"threads {threads}", [batch, *options, *chosen, file]))
            for mode, name, command in rows:
                load = os.getloadavg()[0]
                runs = paired_runs(command, [line_filter, codes], pairs, os.environ)
                wall = [a[0] / b[0] for a, b in runs]
                tool_ms = statistics.median(a[0] for a, _ in runs) * 1000
                filter_ms = statistics.median(b[0] for _, b in runs) * 1000
                print(
                    f"{count:>9} {mode:8} {name:14} {spread(wall):>18} {tool_ms:8.1f}"
                    f" {filter_ms:9.1f} {load:5.2f}",
                    flush=True,
                )


if __name__ == "__main__":
    main()
