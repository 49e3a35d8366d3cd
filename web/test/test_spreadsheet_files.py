"""Files as spreadsheets and other programs write them, opened in the page in headless Chromium:
each download compared byte for byte with what it should be. A table comes back as it was with one
column more, whose cells are checkdigit-batch's answers for the codes; a plain list comes back as
checkdigit-batch's output for the same bytes, whatever they are."""

import base64
import random
from dataclasses import dataclass, field

import pytest
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

from conftest import SCREENSHOT_DIR, run_batch

MODES = {"compute": [], "append": ["-a"], "verify": ["-c"]}
ADDED_HEADER = {
    "compute": "check character",
    "append": "with check character",
    "verify": "verified",
}
PLAIN_NAMES = {
    "compute": "check-characters.txt",
    "append": "codes-with-check.txt",
    "verify": "verified.txt",
}
BOMS = {"utf-8": b"\xef\xbb\xbf", "utf-16le": b"\xff\xfe", "utf-16be": b"\xfe\xff"}


@dataclass
class Sheet:
    """A table file: its rows as they stand in the file, one text each, and what the page should
    read from it: its separator, encoding, header row, the column of codes and its codes, and
    the reason it gives for that column."""

    name: str
    rows: list
    separator: str
    codes: list
    column: int
    reason: str
    encoding: str = "utf-8"
    bom: bool = False
    line_end: str = "\r\n"
    header: bool = True
    errors: str = ""
    columns: list = field(default_factory=list)

    def encode(self, text):
        return (BOMS[self.encoding] if self.bom else b"") + text.encode(self.encoding)

    def file(self):
        return self.encode("".join(row + self.line_end for row in self.rows))

    def code_encoding(self):
        """How checkdigit-batch reads a code from the file: UTF-16 as UTF-8."""
        return "utf-8" if self.encoding.startswith("utf-16") else self.encoding

    def added(self, mode):
        """The cells of the added column: checkdigit-batch's answers for the codes."""
        lines = b"".join(code.encode(self.code_encoding()) + b"\n" for code in self.codes)
        out = run_batch(MODES[mode], input=lines)
        if mode != "verify":
            return out.decode(self.code_encoding()).splitlines()
        reasons = {}
        for line in out.decode("ascii").splitlines():  # -:N: CODE: REASON
            reasons[int(line.split(":")[1])] = line.rsplit(": ", 1)[1]
        return [reasons.get(n, "ok") for n in range(1, len(self.codes) + 1)]

    def download(self, mode):
        cells = ([ADDED_HEADER[mode]] if self.header else []) + self.added(mode)
        quoted = [f'"{cell}"' if self.separator in cell else cell for cell in cells]
        return self.encode(
            "".join(
                row + self.separator + cell + self.line_end for row, cell in zip(self.rows, quoted)
            )
        )


SHEETS = [
    # German Excel's CSV: semicolons, CR LF, commas within cells; a bad code.
    Sheet(
        "semicolons.csv",
        ["Artikelnummer;Bezeichnung", "DE-12*ab9;Schraube, verzinkt", "12 4;Mutter M6"],
        ";",
        ["DE-12*ab9", "12 4"],
        0,
        "Codes from the column “Artikelnummer”: its name says so.",
        columns=["Artikelnummer", "Bezeichnung"],
    ),
    # Excel's CSV UTF-8, which starts with a byte order mark.
    Sheet(
        "bom.csv",
        ["code,name", "124,Müller", "12,Jürgen"],
        ",",
        ["124", "12"],
        0,
        "Codes from the column “code”: its name says so.",
        bom=True,
        line_end="\n",
    ),
    # Excel's CSV on Windows: Windows-1252, umlauts in several columns, and in a code.
    Sheet(
        "excel.csv",
        [
            "Name;Straße;Ort;Nummer",
            "Müller;Hauptstraße 5;Köln;DE-12*ab9",
            "Jürgen;Bahnhofstraße 1;Düsseldorf;Dübel9",
            "Zoë;Ærøgade 2;Århus;125",
        ],
        ";",
        ["DE-12*ab9", "Dübel9", "125"],
        3,
        "Codes from the column “Nummer”: its name says so.",
        encoding="windows-1252",
    ),
    # Excel's Unicode Text: UTF-16 with its byte order mark, tab-separated.
    Sheet(
        "unicode.tsv",
        ["Name\tcode", "Jörg\t124", "Ünal\t1 2"],
        "\t",
        ["124", "1 2"],
        1,
        "Codes from the column “code”: its name says so.",
        encoding="utf-16le",
        bom=True,
    ),
    # The same as Excel names it, a .txt file: a table by its contents.
    Sheet(
        "unicode.txt",
        ["Name\tcode", "Jörg\t124", "Ünal\t1 2"],
        "\t",
        ["124", "1 2"],
        1,
        "Codes from the column “code”: its name says so.",
        encoding="utf-16le",
        bom=True,
    ),
    # UTF-16 without a byte order mark, in either byte order.
    Sheet(
        "unmarked-le.csv",
        ["code;Name", "124;Jörg", "12 4;Ünal"],
        ";",
        ["124", "12 4"],
        0,
        "Codes from the column “code”: its name says so.",
        encoding="utf-16le",
    ),
    Sheet(
        "unmarked-be.tsv",
        ["Name\tcode", "Jörg\t124", "Ünal\t1 2"],
        "\t",
        ["124", "1 2"],
        1,
        "Codes from the column “code”: its name says so.",
        encoding="utf-16be",
        line_end="\n",
    ),
    # TSV has no quoting: a cell that starts with a quote is a cell like any other.
    Sheet(
        "quotes.tsv",
        ["name\tcode", '"Big" Tony\t124', "Anna\t125"],
        "\t",
        ["124", "125"],
        1,
        "Codes from the column “code”: its name says so.",
        line_end="\n",
    ),
    # A quote that is never closed: its row is read as it stands, and the page says so.
    Sheet(
        "unclosed.csv",
        ["name,code", '"Anna,124', "Bert,125"],
        ",",
        ["124", "125"],
        1,
        "Codes from the column “code”: its name says so.",
        line_end="\n",
        errors="Row 2: a quote in cell 1 is not closed where the cell ends; the cell is read as it stands.",
    ),
    # The codes are neither in the first column nor the only ones that look like codes.
    Sheet(
        "stock.csv",
        [
            "Nr.,Lager,Bezeichnung,Lieferant,Art.-Nr.",
            "1,A-12,Schraube,L-77,DE-124",
            "2,B-3,Mutter,L-78,DE-125",
        ],
        ",",
        ["DE-124", "DE-125"],
        4,
        "Codes from the column “Art.-Nr.”: its name says so.",
    ),
    # As LibreOffice writes TSV: text cells quoted, some of them with a line break, which stays
    # in its cell: 60 rows of codes, and the added cells after the quotes.
    Sheet(
        "libreoffice.tsv",
        ["Nr\tName\tCode"]
        + [
            f'{n}\t"Teil {n}{chr(10) + "zweite Zeile" if n % 7 == 0 else ""}"\tDE-{100 + n}'
            for n in range(1, 61)
        ],
        "\t",
        [f"DE-{100 + n}" for n in range(1, 61)],
        2,
        "Codes from the column “Code”: its name says so.",
        line_end="\n",
    ),
    # Without a header, prices with decimal commas beside the codes: semicolons separate them.
    Sheet(
        "prices.csv",
        ["0124;1,50", "0125;2,75", "0126;3,00"],
        ";",
        ["0124", "0125", "0126"],
        0,
        "Codes from column 1: 3 of its 3 cells look like codes.",
        header=False,
    ),
    # No name says it: the cells do.
    Sheet(
        "anonymous.csv",
        ["Anna;x;DE-124", "Bert;y;DE-125", "Carl;z;12 6"],
        ";",
        ["DE-124", "DE-125", "12 6"],
        2,
        "Codes from column 3: 2 of its 3 cells look like codes.",
        header=False,
    ),
]


def element(driver, id):
    return driver.find_element(By.ID, id)


def text_of(driver, id):
    return driver.execute_script("return document.getElementById(arguments[0]).textContent", id)


def lines(driver):
    """Every line of the list, as a user copies them all: the editor draws only those in sight."""
    editor = element(driver, "codes")
    editor.click()
    editor.send_keys(Keys.CONTROL, "a")
    editor.send_keys(Keys.CONTROL, "c")
    return driver.execute_async_script("navigator.clipboard.readText().then(arguments[0])").split(
        "\n"
    )


def results(driver):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('.result'), (r) => r.textContent)"
    )


def choose_mode(driver, mode):
    driver.find_element(By.CSS_SELECTOR, f'input[name="mode"][value="{mode}"]').click()


def drawn_results(driver):
    return dict(
        driver.execute_script(
            "return Array.from(document.querySelectorAll('.result'),"
            " (r) => [Number(r.dataset.line), r.textContent])"
        )
    )


def every_result(driver):
    """The result of every line, in order, gathered as the editor, in the window's view, is
    scrolled through from its first line to its last: it draws only the lines in sight and a
    margin, and more of them a moment after a scroll."""
    scroller = "document.querySelector('#codes-editor .cm-scroller')"
    driver.execute_script(
        f"document.getElementById('codes-editor').scrollIntoView({{ block: 'center' }});"
        f"{scroller}.scrollTop = 0"
    )
    found = {}
    for _ in range(1000):
        last = max(found, default=0)
        try:
            WebDriverWait(driver, 0.5, poll_frequency=0.05).until(
                lambda d: max(drawn_results(d), default=0) > last
            )
        except TimeoutException:
            pass
        found.update(drawn_results(driver))
        if driver.execute_script(
            f"const s = {scroller}; const end = s.scrollTop + s.clientHeight >= s.scrollHeight - 1;"
            f"s.scrollTop += s.clientHeight / 2; return end"
        ):
            break
    return [found[n] for n in sorted(found)]


def open_file(driver, path, count):
    """Opens a file and waits until its lines have their results."""
    element(driver, "file").send_keys(str(path))
    WebDriverWait(driver, 10).until(
        lambda d: text_of(d, "file-name") == path.name
        and element(d, "download-results").is_enabled()
        and len(every_result(d)) == count
    )


def download(driver, directory, name):
    """Clicks Download and gives the file's bytes."""
    directory.mkdir(exist_ok=True)
    driver.execute_cdp_cmd(
        "Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(directory)}
    )
    target = directory / name
    target.unlink(missing_ok=True)
    element(driver, "download-results").click()
    WebDriverWait(driver, 30).until(
        lambda d: target.exists() and not list(directory.glob("*.crdownload"))
    )
    return target.read_bytes()


@pytest.mark.parametrize("sheet", SHEETS, ids=[sheet.name for sheet in SHEETS])
def test_spreadsheet_file_read_as_it_is_and_downloaded_with_a_column_more(
    page_from_disk, tmp_path, sheet
):
    page = page_from_disk
    path = tmp_path / sheet.name
    path.write_bytes(sheet.file())
    open_file(page, path, len(sheet.codes))
    assert (
        Select(element(page, "separator")).first_selected_option.get_attribute("value")
        == sheet.separator
    )
    assert (
        Select(element(page, "encoding")).first_selected_option.get_attribute("value")
        == sheet.encoding
    )
    assert element(page, "column").get_attribute("value") == str(sheet.column)
    assert element(page, "header").is_selected() == sheet.header
    if sheet.columns:
        assert [option.text for option in Select(element(page, "column")).options] == sheet.columns
    assert text_of(page, "column-reason") == sheet.reason
    assert text_of(page, "table-errors") == sheet.errors
    assert lines(page) == sheet.codes
    assert text_of(page, "codes-label").startswith("Codes from ")
    assert (
        text_of(page, "codes-hint")
        == "The codes of the chosen column, one a row, as the file holds them."
    )
    for mode in MODES:
        choose_mode(page, mode)
        assert download(page, tmp_path / "out", sheet.name) == sheet.download(mode), mode
    assert page.get_log("browser") == []


def test_table_larger_than_a_piece_is_downloaded_whole(page_from_disk, tmp_path):
    """A UTF-16 table whose UTF-8 bytes, which the table rules write it again from, are some
    pieces long, with letters outside ASCII throughout: each download is the file with its column,
    encoded back."""
    page = page_from_disk
    count = 50_000
    sheet = Sheet(
        "large.csv",
        ["Nr;Artikelnummer;Bezeichnung"]
        + [f"{n};DE-{n}*ab;Dübel Größe {n % 97}" for n in range(1, count + 1)],
        ";",
        [f"DE-{n}*ab" for n in range(1, count + 1)],
        1,
        "Codes from the column “Artikelnummer”: its name says so.",
        encoding="utf-16le",
        bom=True,
    )
    path = tmp_path / sheet.name
    path.write_bytes(sheet.file())

    def answered(driver):
        return (
            f"{count} rows" in text_of(driver, "summary")
            and not element(driver, "progress").is_displayed()
            and element(driver, "download-results").is_enabled()
        )

    element(page, "file").send_keys(str(path))
    for mode in MODES:
        choose_mode(page, mode)
        WebDriverWait(page, 60, poll_frequency=0.2).until(answered)
        assert download(page, tmp_path / "out", sheet.name) == sheet.download(mode), mode
    assert page.get_log("browser") == []


def test_download_is_the_same_in_every_language(page_from_disk, tmp_path):
    page = page_from_disk
    sheet = SHEETS[0]
    path = tmp_path / sheet.name
    path.write_bytes(sheet.file())
    open_file(page, path, len(sheet.codes))
    choose_mode(page, "verify")
    element(page, "language").click()
    assert page.find_element(By.TAG_NAME, "html").get_attribute("lang") == "de"
    assert download(page, tmp_path / "out", sheet.name) == sheet.download("verify")
    assert (
        text_of(page, "column-reason") == "Codes aus der Spalte „Artikelnummer“: Ihr Name sagt es."
    )
    assert text_of(page, "codes-label") == "Codes aus der Spalte „Artikelnummer“ von semicolons.csv"


def test_separator_and_encoding_can_be_changed(page_from_disk, tmp_path):
    page = page_from_disk
    path = tmp_path / "excel.csv"
    path.write_bytes("Name;Nummer\r\nMüller, Jörg;124\r\n".encode("windows-1252"))
    open_file(page, path, 1)
    assert lines(page) == ["124"]
    Select(element(page, "separator")).select_by_value(",")
    WebDriverWait(page, 5).until(lambda d: lines(d) == ["Müller"])
    Select(element(page, "separator")).select_by_value(";")
    WebDriverWait(page, 5).until(lambda d: lines(d) == ["124"])
    # Read as UTF-8, the bytes are not: the page says so, and shows no table.
    Select(element(page, "encoding")).select_by_value("utf-8")
    WebDriverWait(page, 5).until(lambda d: text_of(d, "table-errors") != "")
    assert "not UTF-8" in text_of(page, "table-errors")
    assert lines(page) == [""]
    Select(element(page, "encoding")).select_by_value("windows-1252")
    WebDriverWait(page, 5).until(lambda d: lines(d) == ["124"])
    assert download(
        page, tmp_path / "out", "excel.csv"
    ) == "Name;Nummer;check character\r\nMüller, Jörg;124;2\r\n".encode("windows-1252")


# Pieces of plain lists: code characters, line ends, and bytes that are not UTF-8 or easily
# mistaken: NUL, a byte order mark, overlong forms, encoded surrogates, UTF-16.
PIECES = [bytes([b]) for b in b"0123456789aZ*- \t\\"] + [
    b"\n",
    b"\r",
    b"\r\n",
    b"\0",
    "ü".encode(),
    "😀".encode(),
    b"\xef\xbb\xbf",
    b"\xfc",
    b"\xdf",
    b"\xc0\xaf",
    b"\xed\xa0\x80",
    b"\xf4\x90\x80\x80",
    b"\xc3",
    b"\xff\xfe",
    b"\x7f",
]

PLAIN_LISTS = {
    "random-1.txt": b"".join(random.Random(1).choices(PIECES, k=400)),
    "random-2.txt": b"".join(random.Random(2).choices(PIECES, k=400)),
    "latin1.txt": b"Gr\xfc\xdfe\nDE-12*ab\n\xc0\xaf\n\xed\xa0\x80\n12\x004\n",
    "utf16.txt": "124\n12\n".encode("utf-16"),
    "bom.txt": b"\xef\xbb\xbf12345\n124\n",
    # Only the first mark is no part of the first line.
    "two-marks.txt": b"\xef\xbb\xbf\xef\xbb\xbf124\n12\n",
}


@pytest.mark.parametrize("name", PLAIN_LISTS)
def test_plain_list_answers_as_checkdigit_batch_on_its_bytes(page_from_disk, tmp_path, name):
    page = page_from_disk
    path = tmp_path / name
    path.write_bytes(PLAIN_LISTS[name])
    count = len(run_batch([], args=[name], cwd=tmp_path).splitlines())
    open_file(page, path, count)
    compute = run_batch([], args=[name], cwd=tmp_path).decode().splitlines()
    assert every_result(page) == compute
    for mode, options in MODES.items():
        choose_mode(page, mode)
        assert download(page, tmp_path / "out", PLAIN_NAMES[mode]) == run_batch(
            options, args=[name], cwd=tmp_path
        ), mode
    # What is not UTF-8 is shown as such, and the page says so.
    escapes = page.execute_script(
        "return Array.from(document.querySelectorAll('#codes .not-utf8'), (m) => m.textContent)"
    )
    try:
        PLAIN_LISTS[name].decode("utf-8")
        assert escapes == [] and text_of(page, "list-note") in (
            "",
            "The file starts with a byte order mark, " "which is not part of its first line.",
        )
    except UnicodeDecodeError:
        assert escapes and all(len(escape) == 4 and escape.startswith("\\x") for escape in escapes)
        assert text_of(page, "list-note").startswith("Not all of this file is UTF-8")
    assert page.get_log("browser") == []


def test_byte_that_is_not_utf8_is_named_as_a_byte(page_from_disk, tmp_path):
    page = page_from_disk
    path = tmp_path / "latin1.txt"
    path.write_bytes(b"Gr\xfc\xdfe\nDE-12*ab9\n")
    open_file(page, path, 2)
    assert lines(page) == ["Gr\\xFC\\xDFe", "DE-12*ab9"]
    choose_mode(page, "verify")
    # The new mode's results are drawn once the list is answered in it, a task or more later.
    WebDriverWait(page, 10).until(lambda d: results(d) == ["wrong: byte 0xFC at 3", "ok"])
    assert (
        page.execute_script(
            """return Array.from(document.querySelectorAll('#codes .not-utf8'),
        (m) => [m.textContent, m.title])"""
        )
        == [["\\xFC", "byte 0xFC, which is not UTF-8"], ["\\xDF", "byte 0xDF, which is not UTF-8"]]
    )
    assert (
        page.find_element(By.CSS_SELECTOR, '.result[data-line="1"]').get_attribute("title")
        == "byte 0xFC at position 3 is not allowed"
    )


def test_list_that_is_not_utf8_says_it_is_not_for_editing_until_closed(page_from_disk, tmp_path):
    page = page_from_disk
    path = tmp_path / "latin1.txt"
    path.write_bytes(b"Gr\xfc\xdfe\n124\n")
    open_file(page, path, 2)
    assert (text_of(page, "codes-label"), text_of(page, "codes-hint")) == (
        "Codes from latin1.txt, one a line",
        "The lines as the file holds them, not for editing. The result of each line stands beside it.",
    )
    element(page, "codes").send_keys(Keys.END, "7")
    assert lines(page) == ["Gr\\xFC\\xDFe", "124"]
    element(page, "close-file").click()
    assert (
        text_of(page, "codes-label"),
        text_of(page, "file-name"),
        text_of(page, "list-note"),
    ) == ("Codes, one a line", "No file opened", "")
    assert not element(page, "close-file").is_displayed()
    element(page, "codes").send_keys("12")
    WebDriverWait(page, 5).until(lambda d: results(d) == ["4"])
    assert text_of(page, "summary") == "1 line"


def test_screenshots_of_a_semicolon_file(page_from_disk, tmp_path):
    page = page_from_disk
    sheet = SHEETS[2]
    path = tmp_path / sheet.name
    path.write_bytes(sheet.file())
    open_file(page, path, len(sheet.codes))
    choose_mode(page, "verify")
    page.find_element(By.TAG_NAME, "h1").click()
    for language, name in (("en", "semicolon-file.png"), ("de", "semicolon-file-de.png")):
        if language == "de":
            element(page, "language").click()
        # Each reason fits beside its line, whole.
        assert (
            page.execute_script(
                """return Array.from(document.querySelectorAll('.result'),
            (r) => r.scrollWidth <= r.clientWidth)"""
            )
            == [True] * len(sheet.codes)
        )
        size = page.execute_script(
            "return [document.documentElement.scrollWidth, document.documentElement.scrollHeight]"
        )
        shot = page.execute_cdp_cmd(
            "Page.captureScreenshot",
            {
                "captureBeyondViewport": True,
                "clip": {"x": 0, "y": 0, "width": size[0], "height": size[1], "scale": 1},
            },
        )
        SCREENSHOT_DIR.mkdir(parents=True, exist_ok=True)
        (SCREENSHOT_DIR / name).write_bytes(base64.b64decode(shot["data"]))


def test_every_windows_1252_byte_is_read_as_the_code_page_has_it(page_from_disk, tmp_path):
    """Each byte but the line ends, the separator and the quote stands in a cell of a Windows-1252
    table, which comes back byte for byte: the page reads every byte as the code page has it (the
    five that it leaves unassigned as the C1 controls of their value), and so does the browser's
    decoder, which the page then leaves the reading to."""
    unassigned = {0x81, 0x8D, 0x8F, 0x90, 0x9D}
    code_page = "".join(
        chr(byte) if byte in unassigned else bytes([byte]).decode("cp1252") for byte in range(256)
    )
    page = page_from_disk
    assert (
        page.execute_script(
            "return new TextDecoder('windows-1252').decode(Uint8Array.from({ length: 256 }, (_, i) => i))"
        )
        == code_page
    )
    kept = [byte for byte in range(256) if byte not in b'\n\r;"']
    rows = [b"code;note"] + [b"124;" + bytes([byte]) for byte in kept]
    path = tmp_path / "bytes.csv"
    path.write_bytes(b"".join(row + b"\r\n" for row in rows))
    open_file(page, path, len(kept))
    assert (
        Select(element(page, "encoding")).first_selected_option.get_attribute("value")
        == "windows-1252"
    )
    check = run_batch([], input=b"124\n").strip()
    added = [b"check character"] + [check] * len(kept)
    assert download(page, tmp_path / "out", path.name) == b"".join(
        row + b";" + cell + b"\r\n" for row, cell in zip(rows, added)
    )
