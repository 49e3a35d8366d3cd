"""python -m pruefziffer, run as a process, against checkdigit-batch on the same codes one a line.

Codes are passed as bytes, as a POSIX command line holds them."""

import os
import subprocess
import sys

import pytest

pytestmark = pytest.mark.skipif(os.name != "posix", reason="a command line of bytes")

PROGRAM = "python -m pruefziffer"
USAGE = (f"usage: {PROGRAM} [-c] CODE...\n" f"See {PROGRAM} --help for the options.\n").encode()

# Codes of every kind of answer, and bytes that a report must escape; "-" and "-5" are codes.
CODES = [
    b"DE-12*ab",
    b"0042",
    b"",
    b"1 2",
    b"12\xfc",
    "\u00e9".encode(),
    b"-",
    b"-5",
    b"a\\b\tc\x01",
    b"x" * 70000,
]
CODES_WITH_CHECKS = [
    b"DE-12*ab9",
    b"DE-12*ab8",
    b"124",
    b"",
    b"12 4",
    b"124 ",
    b"12\xfc4",
    b"-55",
    b"a\\b\tc\x7f",
    b"0" * 65536 + b"1",
    b"0" * 65537 + b"0",
]


def run(*arguments, cwd):
    """The run of python -m pruefziffer with the arguments (bytes), from outside the source tree."""
    command = [os.fsencode(sys.executable), b"-m", b"pruefziffer", *arguments]
    return subprocess.run(command, capture_output=True, cwd=cwd)


def test_one_check_character_a_line_as_checkdigit_batch_writes(batch, tmp_path):
    answer = run(b"--", *CODES, cwd=tmp_path)
    assert (answer.returncode, answer.stderr) == (0, b"")
    assert answer.stdout == b"9\n0\n0\n?\n?\n?\n0\n5\n?\n0\n"
    assert answer.stdout == batch.run(codes=CODES).stdout


def test_check_reports_the_failures_as_checkdigit_batch_does(batch, tmp_path):
    answer = run(b"-c", b"--", *CODES_WITH_CHECKS, cwd=tmp_path)
    expected = batch.run("-c", codes=CODES_WITH_CHECKS)
    # checkdigit-batch names standard input "-", where the arguments are named "argument".
    reports = expected.stdout.splitlines(keepends=True)
    assert all(report.startswith(b"-:") for report in reports)
    assert answer.stdout == b"".join(b"argument" + report[1:] for report in reports)
    assert answer.stdout.startswith(
        b"argument:2: DE-12*ab8: expected 9\n"
        b"argument:4: : empty line\n"
        b"argument:5: 12 4: unsupported byte 0x20 at column 3\n"
    )
    assert b"argument:10: " + b"0" * 65536 + b"...: expected 0\n" in answer.stdout
    assert answer.stderr == f"{PROGRAM}: 7 of 11 arguments failed\n".encode()
    assert (answer.returncode, expected.returncode) == (1, 1)


@pytest.mark.parametrize(
    "arguments",
    [[b"-c", b"124"], [b"124", b"-c", b"DE-12*ab9"], [b"--check", b"--", b"-55"], [b"-cc", b"124"]],
)
def test_check_of_codes_that_hold_writes_nothing(arguments, tmp_path):
    answer = run(*arguments, cwd=tmp_path)
    assert (answer.returncode, answer.stdout, answer.stderr) == (0, b"", b"")


@pytest.mark.parametrize(
    "arguments, problem",
    [
        ([], "no CODE given"),
        ([b"-c"], "no CODE given"),
        ([b"-x", b"12"], "unknown option '-x'"),
        ([b"12", b"-xh"], "unknown option '-x'"),  # the first option decides
        ([b"--chec", b"12"], "unknown option '--chec'"),  # no abbreviations
        ([b"-12*ab"], "unknown option '-1'"),  # a code that begins with - follows --
        ([b"-c-", b"12"], "unknown option '-'"),
        ([b"-\xfc", b"12"], "unknown option '-\\xFC'"),
    ],
)
def test_a_wrong_option_is_status_2(arguments, problem, tmp_path):
    answer = run(*arguments, cwd=tmp_path)
    assert (answer.returncode, answer.stdout) == (2, b"")
    assert answer.stderr == f"{PROGRAM}: {problem}\n".encode() + USAGE


@pytest.mark.parametrize("arguments", [[b"-h"], [b"--help"], [b"12", b"-hx"], [b"-ch"]])
def test_help(arguments, tmp_path):
    answer = run(*arguments, cwd=tmp_path)
    assert (answer.returncode, answer.stderr) == (0, b"")
    assert answer.stdout.startswith(f"usage: {PROGRAM} [-c] CODE...\n".encode())
    assert b"-c, --check" in answer.stdout and b"Exit status:" in answer.stdout
