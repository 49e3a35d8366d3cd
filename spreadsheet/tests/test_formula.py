"""The check-character formula in headless LibreOffice Calc, against checkdigit-batch.

Workbooks of the shared case table and a few thousand random codes, with the formula beside each
code, are written as .ods and as .xlsx, computed by LibreOffice (they hold no results of their own)
and read back as CSV; each check character must be the one checkdigit-batch writes for the same
code. A cell holds text, not bytes: codes that are not UTF-8, or hold a zero byte or another
control character that XML cannot carry, cannot be put into a cell and are left out. Then the two
ready workbooks are opened in LibreOffice and typed and pasted into as a user would, far below
their first rows.

Needs LibreOffice Calc (Debian: libreoffice-calc-nogui), its Python bridge (python3-uno) and
openpyxl (python3-openpyxl), and a build with the formula program and checkdigit-batch: the dev
build's, or the one CHECKDIGIT_BUILD_DIR names.
"""

import csv
import os
import random
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import openpyxl
import pytest
import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException
from com.sun.star.lang import DisposedException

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
    lines = [
        line for line in CASES.read_text(encoding="ascii").splitlines() if not line.startswith("#")
    ]
    assert lines[0].split("\t")[:2] == ["code", "check"]
    for line in lines[1:]:
        code, check = line.split("\t")[:2]
        cases.append(
            (
                re.sub(rb"\\x([0-9A-Fa-f]{2})", lambda m: bytes([int(m[1], 16)]), code.encode()),
                check,
            )
        )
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
            chars = [
                rng.choice(PRINTABLE if rng.random() < 0.05 else ALPHABET) for _ in range(length)
            ]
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
        [
            "soffice",
            f"-env:UserInstallation=file://{folder}/profile",
            "--headless",
            "--norestore",
            "--convert-to",
            target,
            "--outdir",
            str(folder),
            *map(str, paths),
        ],
        env=env,
        check=True,
        timeout=900,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )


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
    cases = [
        (text, check)
        for text, check in ((cell_text(code), check) for code, check in case_codes())
        if text is not None
    ]
    codes = [text for text, _ in cases] + random_codes(3000)
    for suffix in ("ods", "xlsx"):
        workbook.write(str(folder / f"codes-{suffix}.{suffix}"), codes, str(FORMULA))
        (folder / f"ready-{suffix}.{suffix}").write_bytes(
            (BUILD / "spreadsheet" / f"checkdigit.{suffix}").read_bytes()
        )
    libreoffice(
        folder,
        CSV,
        *(
            folder / f"{name}-{suffix}.{suffix}"
            for name in ("codes", "ready")
            for suffix in ("ods", "xlsx")
        ),
    )
    return cases, codes, {path.stem: read_csv(path) for path in folder.glob("*.csv")}


def shown_checks(codes, checks):
    """What column B should show beside each code, given checkdigit-batch's check characters:
    nothing beside an empty cell, where the tools give the empty code's 0."""
    return ["" if code == "" else check for code, check in zip(codes, checks)]


@pytest.mark.parametrize("suffix", ["ods", "xlsx"])
def test_every_code_gets_the_check_character_of_checkdigit_batch(computed, suffix):
    cases, codes, sheets = computed
    rows = sheets[f"codes-{suffix}"]
    assert rows[0] == list(workbook.HEADERS)
    # Each code came back as it was written: a cell formatted as text keeps 0042 and 1E5.
    assert [row[0] for row in rows[1 : len(codes) + 1]] == codes
    checks = batch_checks(codes)
    assert [check for _, check in cases] == checks[: len(cases)]
    expected = shown_checks(codes, checks)
    wrong = [
        (code[:40], check, row[1])
        for code, check, row in zip(codes, expected, rows[1:])
        if row[1] != check
    ]
    assert wrong == [], f"{len(wrong)} of {len(codes)} codes differ: (code, expected, formula)"
    assert rows[len(codes) + 1 :] == [["", ""]] * (workbook.LAST_ROW - 1 - len(codes))


@pytest.mark.parametrize("suffix", ["ods", "xlsx"])
def test_the_ready_workbook_has_the_formula_down_to_the_last_row(computed, suffix):
    rows = computed[2][f"ready-{suffix}"]
    assert rows[:2] == [list(workbook.HEADERS), ["DE-12*ab", "9"]]
    assert rows[2:] == [["", ""]] * (workbook.LAST_ROW - 2)


def test_the_ready_workbooks_keep_codes_as_text(folder, computed):
    """The .xlsx as openpyxl reads it, and the .ods as Calc saves it again as .xlsx: column A is
    formatted as text, which every cell without a format of its own takes, and so is its code."""
    libreoffice(folder, "xlsx", folder / "ready-ods.ods")
    ready = openpyxl.load_workbook(BUILD / "spreadsheet" / "checkdigit.xlsx").active
    saved_by_calc = openpyxl.load_workbook(folder / "ready-ods.xlsx").active
    for sheet in (ready, saved_by_calc):
        assert [sheet.column_dimensions["A"].number_format, sheet["A2"].number_format] == ["@", "@"]
    assert ready[f"B{workbook.LAST_ROW}"].value == formula(f"A{workbook.LAST_ROW}")


def formula(cell, *options):
    out = subprocess.run([str(FORMULA), *options, cell], stdout=subprocess.PIPE, check=True).stdout
    return out.decode("utf-8").rstrip("\n")


def test_the_readme_shows_the_formula_as_the_build_makes_it():
    readme = (REPOSITORY / "README.md").read_text(encoding="utf-8").splitlines()
    assert formula("A2") in readme
    assert formula("A2", "--german") in readme


def test_the_formula_names_its_cell_wherever_it_stands():
    english = formula("$AB$10")
    assert 'IF($AB$10="",' in english and "ROW($AB$1:INDEX($AB:$AB,LEN($AB$10)))" in english
    for not_a_cell in ("a2", "A", "2", "A0", "A2B", "ABCD1", "A12345678"):
        status = subprocess.run([str(FORMULA), not_a_cell], stderr=subprocess.DEVNULL).returncode
        assert status == 2, not_a_cell


def option(name, value):
    return PropertyValue(Name=name, Value=value)


class Calc:
    """Headless LibreOffice, driven over a pipe of its own: documents opened hidden, the cell cursor
    moved and text entered by the commands that the keyboard gives."""

    def __init__(self, folder):
        pipe = f"checkdigit-tests-{os.getpid()}"
        self.process = subprocess.Popen(
            [
                "soffice",
                f"-env:UserInstallation=file://{folder}/uno-profile",
                "--headless",
                "--norestore",
                "--nologo",
                f"--accept=pipe,name={pipe};urp;",
            ],
            env=dict(os.environ, HOME=str(folder)),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local
        )
        deadline = time.monotonic() + 120
        while True:
            try:
                context = resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
                break
            except NoConnectException:  # not listening yet
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise
                time.sleep(0.2)
        self.desktop = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", context
        )
        self.dispatcher = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.DispatchHelper", context
        )

    def open(self, url):
        return self.desktop.loadComponentFromURL(url, "_blank", 0, (option("Hidden", True),))

    def command(self, document, name, *options):
        self.dispatcher.executeDispatch(
            document.CurrentController.Frame, f".uno:{name}", "", 0, options
        )

    def type_into(self, document, cell, text):
        """Types the text into the cell and presses Enter: Calc reads it by the cell's format, as
        it reads what a user types. (A cell's setFormula would read 0123 as a number whatever the
        format, as a macro's input.)"""
        self.command(document, "GoToCell", option("ToPoint", cell))
        self.command(document, "EnterString", option("StringName", text))

    def paste_into(self, document, cell, codes):
        """Copies the codes from a column of text cells on a sheet of their own, and pastes them
        into the first sheet from the cell down, where the cells must be empty: Calc would ask
        before it replaces anything, and headless it cannot ask. (Copied from another workbook,
        which is then closed, some blocks of codes take this headless Calc down a moment later.)"""
        sheets = document.Sheets
        sheets.insertNewByName("copied from", sheets.Count)
        source = sheets.getByName("copied from")
        source.getCellRangeByName(f"A1:A{len(codes)}").setDataArray([(code,) for code in codes])
        document.CurrentController.setActiveSheet(source)
        self.command(document, "GoToCell", option("ToPoint", f"A1:A{len(codes)}"))
        self.command(document, "Copy")
        document.CurrentController.setActiveSheet(sheets.getByIndex(0))
        self.command(document, "GoToCell", option("ToPoint", cell))
        self.command(document, "Paste")

    def close(self):
        try:
            self.desktop.terminate()
        except DisposedException:  # a failure took Calc down already
            pass
        try:
            self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


@pytest.fixture(scope="module")
def calc(folder):
    office = Calc(folder)
    yield office
    office.close()


class Opened:
    """A workbook open in Calc, and its sheet of codes. It is named by its file in a test's report:
    the bridge's objects cannot be shown once a failure has taken Calc down."""

    def __init__(self, path, document):
        self.path = path
        self.document = document
        self.sheet = document.Sheets.getByIndex(0)

    def __repr__(self):
        return f"<{self.path.name} in Calc>"


@pytest.fixture(params=["ods", "xlsx"])
def ready(request, folder, calc):
    """A copy of a ready workbook as the build writes it, open in Calc."""
    path = folder / f"typed-into.{request.param}"
    path.write_bytes((BUILD / "spreadsheet" / f"checkdigit.{request.param}").read_bytes())
    opened = Opened(path, calc.open(uno.systemPathToFileUrl(str(path))))
    yield opened
    opened.document.close(True)


def column(sheet, cells):
    return [row[0] for row in sheet.getCellRangeByName(cells).getDataArray()]


def test_codes_typed_far_down_stay_text_and_get_their_check_characters(calc, ready):
    typed = {"A1500": "0123", "A20000": "DE-12*ab", f"A{workbook.LAST_ROW}": "00042"}
    for cell, code in typed.items():
        calc.type_into(ready.document, cell, code)
    cells = [ready.sheet.getCellRangeByName(cell) for cell in typed]
    assert [(cell.getString(), cell.getType().value) for cell in cells] == [
        (code, "TEXT") for code in typed.values()
    ]
    checks = [ready.sheet.getCellRangeByName(f"B{cell[1:]}").getString() for cell in typed]
    assert checks == batch_checks(list(typed.values()))


def test_a_block_pasted_below_row_1001_gets_its_check_characters(calc, ready):
    codes = random_codes(1495)[:1495] + ["0042", "", "1E5", "-0", "Ä"]
    calc.paste_into(ready.document, "A1002", codes)
    assert column(ready.sheet, "A1002:A2501") == codes
    assert column(ready.sheet, "B1002:B2501") == shown_checks(codes, batch_checks(codes))


def test_an_empty_row_shows_nothing(calc, ready):
    def shown(*rows):
        return [ready.sheet.getCellRangeByName(f"B{row}").getString() for row in rows]

    assert shown(3, 1001, 1002, workbook.LAST_ROW) == [""] * 4
    calc.type_into(ready.document, "A5000", "DE-12*ab")
    assert shown(5000) == ["9"]
    calc.command(ready.document, "GoToCell", option("ToPoint", "A5000"))
    calc.command(ready.document, "ClearContents")  # the Delete key
    assert shown(5000) == [""]


def test_the_ready_workbooks_say_what_their_columns_are(ready):
    info = ready.document.Sheets.getByName("Info")
    assert column(info, f"A1:A{len(workbook.NOTE)}") == list(workbook.NOTE)
