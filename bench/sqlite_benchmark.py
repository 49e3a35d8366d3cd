"""Times `SELECT count(*) FROM t WHERE ...` over 10^6 random codes of 8 to 20 characters, half of
them ending in their check character, with the SQLite module's check_digit_is_valid(code) and with
length(code) > 0 (the cost of reading a row and calling a function). Each round runs both queries
once, in turn; each figure is the median of the rounds.

usage: /usr/bin/python3 bench/sqlite_benchmark.py MODULE [--rows N] [--rounds N]
(MODULE: the module's path without its suffix, as build/bench/sqlite/checkdigit)
"""

import argparse
import random
import sqlite3
import statistics
import string
import time

ALPHABET = "*-" + string.digits + string.ascii_letters
CONDITIONS = ["check_digit_is_valid(code)", "length(code) > 0"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("module")
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=11)
    arguments = parser.parse_args()

    db = sqlite3.connect(":memory:")
    db.enable_load_extension(True)
    db.load_extension(arguments.module)
    generator = random.Random(20261214)
    db.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, code TEXT NOT NULL)")
    db.executemany(
        "INSERT INTO t (code) VALUES (?)",
        (
            ("".join(generator.choices(ALPHABET, k=generator.randint(8, 20))),)
            for _ in range(arguments.rows)
        ),
    )
    # Half the codes get their check character in place of their last character.
    db.execute(
        "UPDATE t SET code = check_digit_append(substr(code, 1, length(code) - 1))"
        " WHERE id % 2 = 0"
    )

    times = {condition: [] for condition in CONDITIONS}
    counts = {}
    for _ in range(arguments.rounds):
        for condition in CONDITIONS:
            started = time.perf_counter()
            query = f"SELECT count(*) FROM t WHERE {condition}"
            counts[condition] = db.execute(query).fetchone()[0]
            times[condition].append(time.perf_counter() - started)

    medians = {condition: statistics.median(times[condition]) for condition in CONDITIONS}
    print(
        f"{arguments.rows} rows, {arguments.rounds} rounds: the median time of each, "
        "and its ratio to length(code) > 0"
    )
    for condition in CONDITIONS:
        print(
            f"{condition:28} {counts[condition]:8} rows {1000 * medians[condition]:8.1f} ms"
            f" {medians[condition] / medians['length(code) > 0']:6.2f}"
        )


if __name__ == "__main__":
    main()
