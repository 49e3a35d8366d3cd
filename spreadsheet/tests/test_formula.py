"""The check-character formula in headless LibreOffice Calc, against checkdigit-batch.

Workbooks of the shared case table and a few thousand random codes, with the formula beside each
code, are written as .ods and as .xlsx, computed by LibreOffice (they hold no results of their own)
and read back as CSV; each check character must be the one checkdigit-batch writes for the same
code. A cell holds text, not bytes: codes that are not UTF-8, or hold a zero byte or another
control character that XML cannot carry, cannot be put into a cell and are left out.

Needs LibreOffice Calc (Debian: libreoffice-calc-nogui) and openpyxl (python3-openpyxl), and a
build with the formula program and checkdigit-batch: the dev build's, or the one
CHECKDIGIT_BUILD_DIR names.
"""

import csv
import os
import random
import re
import subprocess
import sys
import tempfile
from pathlib import Path

import openpyxl
import pytest

REPOSITORY = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("CHECKDIGIT_BUILD_DIR", REPOSITORY / "build" / "dev"))
FORMULA = BUILD / "spreadsheet" / "spreadsheet_formula"
BATCH = BUILD / "checkdigit-batch"
CASES = REPOSITORY / "tests" / "check_digit_cases.tsv"
EXCEL_CELL_LIMIT = 32767  # characters; Calc holds more, Excel no more

sys.path.insert(0, str(REPOSITORY / "spreadsheet"))
import workbook  # noqa: E402


def case_codes():
    """The codes of the shared case table, as bytes, with the check character it gives each."""
    cases = []
    lines = [line for line in CASES.read_text(encoding="ascii").splitlines() if not line.startswith("#")]
    assert lines[0].split("\t")[:2] == ["code", "check"]
    for line in lines[1:]:
        code, check = line.split("\t")[:2]
        cases.append((re.sub(rb"\\x([0-9A-Fa-f]{2})", lambda m: bytes([int(m[1], 16)]), code.encode()), check))
    return cases


def cell_text(code):
    """The code as a cell's text, or None where a cell cannot hold it."""
    try:
        text = code.decode("utf-8")
    except UnicodeDecodeError:
        return None
    if len(text) > EXCEL_CELL_LIMIT or re.search("[\x00-\x08\x0a-\x1f\ufffe\uffff]", text):
        return None
    return text


ALPHABET = "*-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
PRINTABLE = "".join(map(chr, range(0x20, 0x7F))) + "\t"
# Letters and digits beyond ASCII, some of them a case mapping away from an ASCII letter (the
# Kelvin sign, the long s, the dotted and dotless i), and a character beyond the 16-bit plane.
NON_ASCII = "äÖßé€\u00a0ＡａＺ０９\u212a\u017f\u0130\u0131\u0301\u200b😀𝟗"


def random_codes(count):
    rng = random.Random(28)
    codes = []
    for i in range(count):
        length = rng.choice([rng.randrange(0, 4), rng.randrange(0, 20), rng.randrange(0, 60)])
        kind = i % 4
        if kind == 0:  # only what a code may hold
            chars = [rng.choice(ALPHABET) for _ in range(length)]
        elif kind == 1:  # now and then any printable ASCII character
            chars = [rng.choice(PRINTABLE if rng.random() < 0.05 else ALPHABET) for _ in range(length)]
        elif kind == 2:  # any printable ASCII character
            chars = [rng.choice(PRINTABLE) for _ in range(length)]
        else:  # a character beyond ASCII somewhere
            chars = [rng.choice(ALPHABET) for _ in range(length)]
            chars.insert(rng.randrange(0, length + 1), rng.choice(NON_ASCII))
        codes.append("".join(chars))
    # Long codes, up to the longest that Excel's cell holds.
    for length in (101, 1000, 5001, EXCEL_CELL_LIMIT):
        codes.append("".join(rng.choice(ALPHABET) for _ in range(length)))
    codes.append("".join(rng.choice(ALPHABET) for _ in range(EXCEL_CELL_LIMIT - 1)) + "?")
    return codes


def batch_checks(codes):
    """checkdigit-batch's check character of each code, one line each."""
    data = "".join(code + "\n" for code in codes).encode("utf-8")
    out = subprocess.run([str(BATCH)], input=data, stdout=subprocess.PIPE, check=True).stdout
    checks = out.decode("ascii").split("\n")
    assert checks.pop() == ""
    return checks


def libreoffice(folder, target, *paths):
    """Converts the files with headless LibreOffice into folder, in a profile of its own there."""
    env = dict(os.environ, HOME=str(folder))
    subprocess.run(
        ["soffice", f"-env:UserInstallation=file://{folder}/profile", "--headless", "--norestore",
         "--convert-to", target, "--outdir", str(folder), *map(str, paths)],
        env=env, check=True, timeout=900, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


# Comma-separated, double quotes, UTF-8 (76), from the first line: the cells as Calc shows them.
CSV = "csv:Text - txt - csv (StarCalc):44,34,76,1"


def read_csv(path):
    with open(path, encoding="utf-8", newline="") as file:
        return list(csv.reader(file))


@pytest.fixture(scope="module")
def folder():
    with tempfile.TemporaryDirectory(prefix="checkdigit-formula-") as name:
        yield Path(name)


@pytest.fixture(scope="module")
def computed(folder):
    """The codes, and what Calc showed for each workbook once it had computed it: the test
    workbooks of the cases and the random codes, and the two ready ones from the build."""
    cases = [(text, check) for text, check in ((cell_text(code), check) for code, check in case_codes())
             if text is not None]
    codes = [text for text, _ in cases] + random_codes(3000)
    for suffix in ("ods", "xlsx"):
        workbook.write(str(folder / f"codes-{suffix}.{suffix}"), codes, len(codes), str(FORMULA))
        (folder / f"ready-{suffix}.{suffix}").write_bytes((BUILD / "spreadsheet" / f"checkdigit.{suffix}").read_bytes())
    libreoffice(folder, CSV, *(folder / f"{name}-{suffix}.{suffix}" for name in ("codes", "ready")
                               for suffix in ("ods", "xlsx")))
    return cases, codes, {path.stem: read_csv(path) for path in folder.glob("*.csv")}


@pytest.mark.parametrize("suffix", ["ods", "xlsx"])
def test_every_code_gets_the_check_character_of_checkdigit_batch(computed, suffix):
    cases, codes, sheets = computed
    rows = sheets[f"codes-{suffix}"]
    assert rows[0] == list(workbook.HEADERS)
    # Each code came back as it was written: a cell formatted as text keeps 0042 and 1E5.
    assert [row[0] for row in rows[1:]] == codes
    expected = batch_checks(codes)
    assert [check for _, check in cases] == expected[:len(cases)]
    wrong = [(code[:40], check, row[1]) for code, check, row in zip(codes, expected, rows[1:]) if row[1] != check]
    assert wrong == [], f"{len(wrong)} of {len(codes)} codes differ: (code, checkdigit-batch, formula)"


@pytest.mark.parametrize("suffix", ["ods", "xlsx"])
def test_the_ready_workbook_has_the_formula_down_a_thousand_rows(computed, suffix):
    rows = computed[2][f"ready-{suffix}"]
    assert rows[:2] == [list(workbook.HEADERS), ["DE-12*ab", "9"]]
    assert rows[2:] == [["", "0"]] * 999


def test_the_ready_workbooks_keep_codes_as_text(folder, computed):
    """The .xlsx as openpyxl reads it, and the .ods as Calc saves it again as .xlsx."""
    libreoffice(folder, "xlsx", folder / "ready-ods.ods")
    for path in (BUILD / "spreadsheet" / "checkdigit.xlsx", folder / "ready-ods.xlsx"):
        sheet = openpyxl.load_workbook(path).active
        assert [sheet.cell(row, 1).number_format for row in (2, 3, 1001)] == ["@"] * 3, path
    formula_in_b1001 = openpyxl.load_workbook(BUILD / "spreadsheet" / "checkdigit.xlsx").active["B1001"].value
    assert formula_in_b1001 == formula("A1001")


def formula(cell, *options):
    out = subprocess.run([str(FORMULA), *options, cell], stdout=subprocess.PIPE, check=True).stdout
    return out.decode("utf-8").rstrip("\n")


def test_the_readme_shows_the_formula_as_the_build_makes_it():
    readme = (REPOSITORY / "README.md").read_text(encoding="utf-8").splitlines()
    assert formula("A2") in readme
    assert formula("A2", "--german") in readme


def test_the_formula_names_its_cell_wherever_it_stands():
    english = formula("$AB$10")
    assert "IF($AB$10=\"\"," in english and "ROW($AB$1:INDEX($AB:$AB,LEN($AB$10)))" in english
    for not_a_cell in ("a2", "A", "2", "A0", "A2B", "ABCD1", "A12345678"):
        status = subprocess.run([str(FORMULA), not_a_cell], stderr=subprocess.DEVNULL).returncode
        assert status == 2, not_a_cell
