"""Times pruefziffer on a Dask cluster of 1, 2 and 4 worker processes on one machine.

Random codes of 8 to 20 characters (10**7 by default) are written as CSV files, one partition
each (16 by default); on each cluster two computations run over them, each reduced on the
workers to one number so that no table comes back to the client:

- read: the files read as text into pandas, and the codes counted;
- read and check: the same, with a check column added per partition as python/README.md
  shows it (compute_many over the partition's codes), and the check characters counted.

Each is timed `--repeat` times after one run that warms the workers up (imports, the files in
the page cache); the median is printed, with how much faster than one worker each cluster is.
What scales is the figure to read: the times depend on the machine.

Needs Dask with its distributed scheduler and pandas (Debian: python3-dask, python3-distributed,
python3-pandas), and a Python that has the package installed, for instance
    build/python/venv/bin/python bench/dask_benchmark.py
"""

import argparse
import random
import statistics
import tempfile
import time
from pathlib import Path

import dask.dataframe as dd
import pandas as pd
from dask.distributed import Client, LocalCluster

import pruefziffer

ACCEPTED = "0123456789*-abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"


def write_files(folder, codes, partitions, seed=12):
    """Writes `codes` random codes into `partitions` CSV files of one column, code."""
    rng = random.Random(seed)
    for number in range(partitions):
        rows = codes // partitions + (number < codes % partitions)
        lines = ("".join(rng.choices(ACCEPTED, k=rng.randint(8, 20))) for _ in range(rows))
        with open(folder / f"codes-{number:02}.csv", "w", encoding="ascii") as file:
            file.write("code\n")
            file.writelines(line + "\n" for line in lines)


def check_column(codes):
    """One partition's codes, a pandas Series, to their check characters, row for row."""
    return pd.Series(pruefziffer.compute_many(codes), index=codes.index, dtype=object)


def read(pattern):
    return dd.read_csv(
        pattern, blocksize=None, dtype={"code": str}, keep_default_na=False, na_values=[""]
    )


def rows_read(pattern):
    return read(pattern)["code"].count()


def rows_checked(pattern):
    ddf = read(pattern)
    ddf["check"] = ddf["code"].map_partitions(check_column, meta=("check", "object"))
    return ddf["check"].count()


def tasks_held(dask_scheduler):
    return len(dask_scheduler.tasks)


def median_time(client, computation, codes, repeat):
    """The median of `repeat` timed runs, after one run that is not timed."""
    times = []
    for run in range(repeat + 1):
        start = time.perf_counter()
        future = client.compute(computation)
        counted = future.result()
        if run > 0:
            times.append(time.perf_counter() - start)
        if counted != codes:
            raise SystemExit(f"counted {counted} rows of {codes}")
        # A run has the same tasks as the one before it: until the scheduler has let go of
        # that one's result, it would answer from it.
        del future
        while client.run_on_scheduler(tasks_held):
            time.sleep(0.01)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--codes", type=int, default=10**7, help="codes in all the files")
    parser.add_argument("--partitions", type=int, default=16, help="files, one partition each")
    parser.add_argument(
        "--workers",
        type=int,
        nargs="+",
        default=[1, 2, 4],
        help="the worker processes of each cluster",
    )
    parser.add_argument("--repeat", type=int, default=5, help="timed runs of each")
    arguments = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="dask-benchmark-") as folder:
        write_files(Path(folder), arguments.codes, arguments.partitions)
        pattern = str(Path(folder) / "codes-*.csv")
        print(
            f"pruefziffer {pruefziffer.__version__}; {arguments.codes} codes in "
            f"{arguments.partitions} partitions; medians of {arguments.repeat} runs"
        )
        print(
            f"| worker processes | read | read and check | check alone | read and check, "
            f"times as fast as on {arguments.workers[0]} |"
        )
        print("|---|---|---|---|---|")
        first = None  # read and check on the first cluster
        for workers in arguments.workers:
            with LocalCluster(
                n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None
            ) as cluster, Client(cluster) as client:
                read_seconds = median_time(
                    client, rows_read(pattern), arguments.codes, arguments.repeat
                )
                checked_seconds = median_time(
                    client, rows_checked(pattern), arguments.codes, arguments.repeat
                )
            first = first or checked_seconds
            print(
                f"| {workers} | {read_seconds:.2f} s | {checked_seconds:.2f} s | "
                f"{checked_seconds - read_seconds:.2f} s | {first / checked_seconds:.2f} |"
            )


if __name__ == "__main__":
    main()
