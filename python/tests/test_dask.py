"""pruefziffer on a Dask cluster of several worker processes, as a user whose codes no longer fit
one machine would run it: CSV files read as one partition each, the check characters computed
per partition on the workers, and every answer compared with checkdigit-batch's.

Needs Dask with its distributed scheduler and pandas (Debian: python3-dask, python3-distributed,
python3-pandas); skipped where they do not import."""

import csv
import os
import random

import pytest

try:
    import dask.dataframe as dd
    import pandas as pd
    from dask.distributed import Client, LocalCluster, get_task_stream
except ImportError as error:  # Debian's Dask is built for Debian's Python only
    pytest.skip(
        f"Dask does not import here ({error.__class__.__name__}: " f"{str(error).splitlines()[0]})",
        allow_module_level=True,
    )

import pruefziffer

FILES = 6
ROWS = 4000
WORKERS = 3

ACCEPTED = "0123456789*-abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"


def random_codes(rng, count):
    """Codes as a table holds them: many of digits alone with leading zeros, which a reader of
    numbers would lose; words that a reader of tables takes for a missing value; some with a
    character that no code may hold, a comma or a quote among them."""
    codes = []
    for _ in range(count):
        kind = rng.random()
        if kind < 0.3:
            code = "0" * rng.randint(1, 3) + "".join(rng.choices("0123456789", k=rng.randint(0, 9)))
        elif kind < 0.35:
            code = rng.choice(["NA", "nan", "null", "None", "N-A", "NaN"])
        else:
            code = "".join(rng.choices(ACCEPTED, k=rng.randint(1, 20)))
            if rng.random() < 0.1:
                at = rng.randint(0, len(code))
                code = code[:at] + rng.choice(' ,";+\u00e9\u20ac') + code[at:]
        codes.append(code)
    return codes


def check_column(codes):
    """One partition's codes, a pandas Series, to their check characters, row for row."""
    return pd.Series(pruefziffer.compute_many(codes), index=codes.index, dtype=object)


@pytest.fixture(scope="module")
def client():
    with LocalCluster(
        n_workers=WORKERS, threads_per_worker=1, processes=True, dashboard_address=None
    ) as cluster, Client(cluster) as client:
        yield client


@pytest.fixture(scope="module")
def table(tmp_path_factory):
    """The CSV files, one partition each, and all their codes in order."""
    folder = tmp_path_factory.mktemp("codes")
    rng = random.Random(37)
    codes = []
    for number in range(FILES):
        part = random_codes(rng, ROWS)
        with open(folder / f"codes-{number:02}.csv", "w", newline="", encoding="utf-8") as file:
            writer = csv.writer(file)
            writer.writerow(["id", "code"])
            writer.writerows(enumerate(part, len(codes)))
        codes += part
    return str(folder / "codes-*.csv"), codes


def read_codes(pattern):
    # The codes as text, and only an empty cell as a missing value.
    return dd.read_csv(
        pattern, blocksize=None, dtype={"code": str}, keep_default_na=False, na_values=[""]
    )


def test_every_partition_on_the_workers_as_checkdigit_batch(client, table, batch):
    pattern, codes = table
    ddf = read_codes(pattern)
    assert ddf.npartitions == FILES
    ddf["check"] = ddf["code"].map_partitions(check_column, meta=("check", "object"))
    with get_task_stream(client) as tasks:
        result = ddf.compute()
    assert result["code"].tolist() == codes
    assert result["check"].tolist() == batch.checks([code.encode() for code in codes])
    # The workers are processes of their own, and more than one of them ran the partitions.
    assert len(set(client.run(os.getpid).values()) - {os.getpid()}) == WORKERS
    assert len({task["worker"] for task in tasks.data}) >= 2


def validated(codes):
    """One partition's codes with their check characters, each one validated."""
    return codes.map(pruefziffer.validate)


def test_an_invalid_code_on_a_worker_comes_back_as_its_exception(client, table):
    pattern, codes = table
    appended = read_codes(pattern)["code"].map_partitions(
        lambda codes: codes.map(pruefziffer.append), meta=("code", "object")
    )
    # Each code with its check character holds, but for those with an unsupported character: in
    # the second file, the first of them stops the run.
    failing = next(
        code
        for code in map(pruefziffer.append, codes[ROWS : 2 * ROWS])
        if not pruefziffer.is_valid(code)
    )
    with pytest.raises(pruefziffer.UnsupportedCharacter) as raised:
        appended.partitions[1].map_partitions(validated, meta=("code", "object")).compute()
    error = raised.value
    assert error.code == failing and error.character == failing[error.index]
    assert error.index == pruefziffer.first_unsupported(failing)
