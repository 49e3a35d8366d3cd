"""The checker page in headless Chromium, used as a person would: typing, pasting, dropping and
opening files, tables, switching modes and languages, copying and downloading, by keyboard and at
phone width."""

import base64
import json

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

from conftest import DESKTOP, PAGE_DIR, SCREENSHOT_DIR, open_page, run_batch

PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True}


def element(driver, id):
    return driver.find_element(By.ID, id)


def text_of(driver, id):
    """An element's text exactly, line ends and all."""
    return driver.execute_script("return document.getElementById(arguments[0]).textContent", id)


def insert_text(driver, id, text):
    """Puts text into a field as an input method would, in one piece: the way to give it
    characters that a key press cannot make, such as tabs and those outside the BMP."""
    element(driver, id).click()
    driver.execute_cdp_cmd("Input.insertText", {"text": text})


def clear(driver, id):
    field = element(driver, id)
    field.send_keys(Keys.CONTROL, "a")
    field.send_keys(Keys.BACKSPACE)


def paste(driver, id, text):
    """Puts text on the clipboard and pastes it into a field with Ctrl+V."""
    driver.execute_async_script(
        "navigator.clipboard.writeText(arguments[0]).then(arguments[1])", text
    )
    element(driver, id).click()
    element(driver, id).send_keys(Keys.CONTROL, "v")


def clipboard(driver):
    return driver.execute_async_script("navigator.clipboard.readText().then(arguments[0])")


def choose_mode(driver, value):
    driver.find_element(By.CSS_SELECTOR, f'input[name="mode"][value="{value}"]').click()


def results(driver):
    """The results shown, as (line number, text) in the order they stand."""
    return [
        tuple(pair)
        for pair in driver.execute_script(
            "return Array.from(document.querySelectorAll('.result'), (r) => [Number(r.dataset.line), r.textContent])"
        )
    ]


def lines(driver):
    """The lines of the list that the editor shows."""
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#codes .cm-line'), (l) => l.textContent)"
    )


def marked(driver):
    """The characters marked in the lines, each with its line's number and its title."""
    return [
        tuple(triple)
        for triple in driver.execute_script(
            """
        return Array.from(document.querySelectorAll('#codes .unsupported'),
            (m) => [Number(m.closest('.cm-line').dataset.line), m.textContent, m.title])"""
        )
    ]


def shortened(line):
    """A line as the page shows it beside itself: a long one by its start and its end."""
    return line if len(line) <= 57 else f"{line[:32]}…{line[-24:]}"


def wait_for(driver, condition):
    return WebDriverWait(driver, 5).until(lambda d: condition())


# The README's worked example, typed a key at a time: the check after each key.
TYPED = [
    ("D", "0"),
    ("E", "1"),
    ("-", "1"),
    ("1", "2"),
    ("2", "6"),
    ("*", "6"),
    ("a", "1"),
    ("b", "9"),
]


def test_check_follows_each_key(page):
    field = element(page, "code")
    for key, check in TYPED:
        field.send_keys(key)
        assert text_of(page, "check") == check, f"after {field.get_attribute('value')!r}"
    assert text_of(page, "appended") == "DE-12*ab9"
    assert text_of(page, "problem") == ""
    assert element(page, "copy-appended").is_enabled()

    clear(page, "code")
    assert (text_of(page, "check"), text_of(page, "appended")) == ("", "")
    assert not element(page, "copy-appended").is_enabled()


# Each code, what the message says, and the character marked in the field.
UNSUPPORTED = [
    ("DE 12", "space at position 3 is not allowed"),
    ("1+2", "“+” at position 2 is not allowed"),
    ("12 ab+", "space at position 3 is not allowed"),  # the first of two
    ("Grüße", "“ü” at position 3 is not allowed"),  # a letter, but not ASCII
    ("ab\t", "tab at position 3 is not allowed"),
    ("12😀", "“😀” at position 3 is not allowed"),  # two UTF-16 units, one character
    ("😀1 ", "“😀” at position 1 is not allowed"),
    ("1\u200b2", "U+200B at position 2 is not allowed"),  # invisible
    ("1\u00a02", "no-break space at position 2 is not allowed"),
]


@pytest.mark.parametrize("code, message", UNSUPPORTED)
def test_unsupported_character_is_named_with_its_position(page_from_disk, code, message):
    page = page_from_disk
    insert_text(page, "code", code)
    assert element(page, "code").get_attribute("value") == code
    assert text_of(page, "check") == "?"
    assert text_of(page, "problem") == message
    assert text_of(page, "appended") == ""
    assert element(page, "code").get_attribute("aria-invalid") == "true"
    assert element(page, "code").get_attribute("title") == message
    assert not element(page, "copy-appended").is_enabled()
    # The mark stands under the character that the message names, in a copy of the code that
    # lies under the field.
    position = int(message.split(" at position ")[1].split()[0])
    under, mark = page.execute_script(
        """
        const copy = document.getElementById('code-marks');
        return [copy.textContent, copy.querySelector('mark').textContent];"""
    )
    assert under.rstrip(" ") == code.rstrip(" ") or under == code + " "
    assert mark == list(code)[position - 1]
    assert page.execute_script(
        """
        const [field, copy] = ['code', 'code-marks'].map((id) => document.getElementById(id));
        const a = field.getBoundingClientRect(), b = copy.getBoundingClientRect();
        return a.left === b.left && a.top === b.top && getComputedStyle(field).font === getComputedStyle(copy).font;"""
    )

    # Mended, the code is answered again and the message goes.
    clear(page, "code")
    element(page, "code").send_keys("DE-12*ab")
    assert (text_of(page, "check"), text_of(page, "problem")) == ("9", "")
    assert element(page, "code").get_attribute("aria-invalid") == "false"
    assert text_of(page, "code-marks") == ""


# What one-code verification says: whether the code already ends in its check character.
CODE_STATUS = [
    ("DE-12*ab9", "Already complete: DE-12*ab9 ends in 9, the check character of DE-12*ab."),
    ("DE-12*ab8", "If “8” is meant as a check character: that of DE-12*ab would be 9."),
    ("5", "If “5” is meant as a check character: that of the empty code would be 0."),
    ("124+", "If “+” is meant as a check character: that of 124 would be 2."),
    ("1 24", ""),  # the code before its last character has none
]


@pytest.mark.parametrize("code, status", CODE_STATUS)
def test_one_code_is_verified_as_typed(page_from_disk, code, status):
    page = page_from_disk
    insert_text(page, "code", code)
    assert text_of(page, "code-status") == status
    # The check character is still the whole code's, as it was.
    assert text_of(page, "check") + "\n" == run_batch([], f"{code}\n".encode()).decode()


# Spaces around a code in the one-code box, typed or pasted, and what the note beside it says in
# English and German; the answer is the code's. A tab is kept, and named, as any other character.
AROUND = [
    (
        "DE-12*ab9 ",
        "DE-12*ab9",
        "The space at the end is not part of the code.",
        "Das Leerzeichen am Ende gehört nicht zum Code.",
    ),
    (
        "\u00a0DE-12*ab",
        "DE-12*ab",
        "The space at the start is not part of the code.",
        "Das Leerzeichen am Anfang gehört nicht zum Code.",
    ),
    (
        "DE-12*ab \u00a0\u202f",
        "DE-12*ab",
        "The 3 spaces at the end are not part of the code.",
        "Die 3 Leerzeichen am Ende gehören nicht zum Code.",
    ),
    (
        "  12 4\u00a0",
        "12 4",
        "The spaces at the start and at the end are not part of the code.",
        "Die Leerzeichen am Anfang und am Ende gehören nicht zum Code.",
    ),
    ("\t124", "\t124", "", ""),
    ("124", "124", "", ""),
]


def one_code_answers(driver):
    """What the page says of the code in the one-code box, and where its mark stands in the field."""
    return [text_of(driver, id) for id in ("check", "appended", "problem", "code-status")] + [
        driver.execute_script(
            """
            const mark = document.querySelector('#code-marks mark');
            return mark && (mark.previousSibling?.textContent.length ?? 0);"""
        )
    ]


@pytest.mark.parametrize("typed, code, english, german", AROUND)
def test_spaces_around_one_code_are_left_out_and_said_so(
    page_from_disk, typed, code, english, german
):
    page = page_from_disk
    insert_text(page, "code", typed)
    assert element(page, "code").get_attribute("value") == typed  # the field keeps what was typed
    check, appended, problem, status, mark = one_code_answers(page)
    assert check + "\n" == run_batch([], f"{code}\n".encode()).decode()
    assert text_of(page, "spaces") == english
    assert element(page, "spaces").is_displayed() == (english != "")
    assert "spaces" in element(page, "code").get_attribute("aria-describedby").split()
    element(page, "language").click()
    assert text_of(page, "spaces") == german
    element(page, "language").click()

    # The same answer as for the code alone, the mark under the same character of the code.
    clear(page, "code")
    insert_text(page, "code", code)
    assert text_of(page, "spaces") == ""
    alone = one_code_answers(page)
    assert [check, appended, problem, status] == alone[:4]
    assert mark == (None if alone[4] is None else typed.index(code) + alone[4])


# An empty line (the empty code) and unsupported characters; the last LF ends the last line
# rather than starting an empty one.
LIST = "DE-12*ab\n12\n\n1 2\nGrüße\n"

TO_VERIFY = "DE-12*ab9\n124\n125\n1 2?\n\n12 \nDE-12*ab"
VERIFIED = [
    "ok",
    "ok",
    "wrong: ends in “5”, not 4",
    "wrong: space at 2",
    "wrong: empty line",
    "wrong: space at 3",  # the last character counts too
    "wrong: ends in “b”, not 1",
]


def test_pasted_list_in_each_mode(page):
    paste(page, "codes", LIST)
    assert lines(page) == LIST.split("\n")
    assert results(page) == [(1, "9"), (2, "4"), (3, "0"), (4, "?"), (5, "?")]
    assert text_of(page, "summary") == "5 lines, 2 with a character that no code may hold"
    assert marked(page) == [
        (4, " ", "space at position 2 is not allowed"),
        (5, "ü", "“ü” at position 3 is not allowed"),
    ]

    choose_mode(page, "append")
    assert results(page) == [(1, "DE-12*ab9"), (2, "124"), (3, "0"), (4, "1 2?"), (5, "Grüße?")]
    assert len(marked(page)) == 2

    choose_mode(page, "verify")
    clear(page, "codes")
    assert results(page) == []
    assert text_of(page, "summary") == ""
    paste(page, "codes", TO_VERIFY)
    assert results(page) == list(enumerate(VERIFIED, 1))
    # Beside the line the reason is short; the mark's title has it whole.
    assert marked(page) == [
        (4, " ", "space at position 2 is not allowed"),
        (6, " ", "space at position 3 is not allowed"),
    ]
    assert text_of(page, "summary") == "5 of 7 lines are wrong"

    clear(page, "codes")
    paste(page, "codes", "DE-12*ab9")
    assert text_of(page, "summary") == "The line is right"
    paste(page, "codes", "\n124")
    assert text_of(page, "summary") == "All 2 lines are right"
    assert marked(page) == []


def test_results_follow_lines_split_joined_and_taken_back(page_from_disk):
    """Each line's result moves with its line through edits that add, join and remove lines."""
    page = page_from_disk
    paste(page, "codes", LIST + "DE-12*ab9\n1 2")
    codes = element(page, "codes")

    def agrees():
        shown = lines(page)
        checks = (
            run_batch([], "".join(line + "\n" for line in shown).encode()).decode().split("\n")[:-1]
        )
        assert results(page) == list(enumerate(checks, 1))
        assert (
            text_of(page, "summary")
            == f"{len(shown)} lines, {checks.count('?')} with a character that no code may hold"
        )

    agrees()
    codes.send_keys(Keys.CONTROL, Keys.HOME)
    codes.send_keys(Keys.DOWN, Keys.END, Keys.ENTER, "4")  # a new line
    assert lines(page)[1:3] == ["12", "4"]
    agrees()
    codes.send_keys(Keys.DOWN, Keys.HOME, Keys.BACKSPACE)  # joined with the line before
    assert lines(page)[2] == "4"
    codes.send_keys(Keys.DOWN, Keys.HOME, Keys.BACKSPACE)
    assert lines(page)[2] == "41 2"
    agrees()
    codes.send_keys(Keys.SHIFT, Keys.DOWN, Keys.DOWN)
    codes.send_keys(Keys.DELETE)  # the end of one line and the start of two more gone
    agrees()
    for _ in range(10):
        if lines(page) == (LIST + "DE-12*ab9\n1 2").split("\n"):
            break
        codes.send_keys(Keys.CONTROL, "z")
    agrees()
    assert lines(page) == (LIST + "DE-12*ab9\n1 2").split("\n")


def test_result_of_the_line_with_the_cursor_is_told(page_from_disk):
    """In words, in a status that a screen reader announces, with the reason for a mark."""
    page = page_from_disk
    paste(page, "codes", LIST)
    codes = element(page, "codes")
    codes.send_keys(Keys.CONTROL, Keys.HOME)
    assert text_of(page, "line-result") == "Line 1: 9"
    codes.send_keys(Keys.DOWN, Keys.DOWN, Keys.DOWN)
    assert text_of(page, "line-result") == "Line 4: ? (space at position 2 is not allowed)"
    assert "line-result" in codes.get_attribute("aria-describedby").split()
    choose_mode(page, "verify")
    assert text_of(page, "line-result") == "Line 4: wrong: space at position 2 is not allowed"


def test_opened_file_is_read_as_a_list(page_from_disk, tmp_path):
    page = page_from_disk
    codes = tmp_path / "codes.txt"
    codes.write_bytes("DE-12*ab\r\nGrüße".encode())
    element(page, "file").send_keys(str(codes))
    wait_for(page, lambda: results(page) == [(1, "9"), (2, "?")])
    assert lines(page) == [
        "DE-12*ab",
        "Grüße",
    ]  # the CR before LF goes, as checkdigit-batch drops it
    assert text_of(page, "file-name") == "codes.txt"
    assert text_of(page, "summary") == "2 lines, 1 with a character that no code may hold"


def test_dropped_file_is_read_as_a_list(page_from_disk):
    page = page_from_disk
    page.execute_script(
        """
        const data = new DataTransfer();
        data.items.add(new File([arguments[0]], 'codes.txt', { type: 'text/plain' }));
        const box = document.getElementById('codes');
        for (const type of ['dragenter', 'dragover', 'drop']) {
            box.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
        }""",
        "12\n1 2\n",
    )
    wait_for(page, lambda: results(page) == [(1, "4"), (2, "?")])
    assert text_of(page, "file-name") == "codes.txt"
    assert "dropping" not in page.find_element(By.CSS_SELECTOR, ".cm-editor").get_attribute("class")


def test_copy_buttons_put_the_answers_on_the_clipboard(page):
    element(page, "code").send_keys("12")
    element(page, "copy-appended").click()
    wait_for(page, lambda: text_of(page, "copy-appended-status") == "Copied")
    assert clipboard(page) == "124"

    paste(page, "codes", LIST)
    choose_mode(page, "append")
    element(page, "copy-results").click()
    wait_for(page, lambda: text_of(page, "copy-results-status") == "Copied")
    assert clipboard(page) == "DE-12*ab9\n124\n0\n1 2?\nGrüße?\n"


def test_copy_without_the_clipboard_api(page_from_disk):
    """A page served over plain http from another host has no navigator.clipboard."""
    page = page_from_disk
    page.execute_script(
        """
        window.realClipboard = navigator.clipboard;
        Object.defineProperty(navigator, 'clipboard', { value: undefined });"""
    )
    element(page, "code").send_keys("DE-12*ab")
    element(page, "copy-appended").click()
    wait_for(page, lambda: text_of(page, "copy-appended-status") == "Copied")
    assert page.switch_to.active_element == element(page, "copy-appended")
    assert (
        page.execute_async_script("window.realClipboard.readText().then(arguments[0])")
        == "DE-12*ab9"
    )


def download(driver, directory, name):
    """Clicks Download and gives the file's bytes."""
    driver.execute_cdp_cmd(
        "Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(directory)}
    )
    target = directory / name
    target.unlink(missing_ok=True)
    element(driver, "download-results").click()
    WebDriverWait(driver, 60).until(
        lambda d: target.exists() and not list(directory.glob("*.crdownload"))
    )
    return target.read_bytes()


DOWNLOADS = [
    ("compute", [], "check-characters.txt"),
    ("append", ["-a"], "codes-with-check.txt"),
    ("verify", ["-c"], "verified.txt"),
]


@pytest.mark.parametrize("mode, options, name", DOWNLOADS)
def test_download_is_what_checkdigit_batch_writes(page, tmp_path, mode, options, name):
    choose_mode(page, mode)
    paste(page, "codes", TO_VERIFY + "\n" + LIST)
    expected = run_batch(options, input=(TO_VERIFY + "\n" + LIST).encode())
    assert download(page, tmp_path, name) == expected


def test_label_is_proper_text_and_nothing_comes_from_elsewhere(page):
    assert element(page, "check-label").text == "Check character"
    assert "prints it as “Prüfziffer”" in page.find_element(By.CLASS_NAME, "intro").text
    assert page.execute_script("return document.characterSet") == "UTF-8"

    element(page, "code").send_keys("DE-12*ab")
    assert text_of(page, "check") == "9"
    assert not element(page, "unavailable").is_displayed()

    base = page.current_url.rsplit("/", 1)[0] + "/"
    page_files = ("index.html", "style.css", "app.js")
    assert sorted(requested_urls(page)) == sorted(base + name for name in page_files)
    assert [entry for entry in page.get_log("browser") if entry["level"] == "SEVERE"] == []


def requested_urls(driver):
    events = (json.loads(entry["message"])["message"] for entry in driver.get_log("performance"))
    return [
        event["params"]["request"]["url"]
        for event in events
        if event["method"] == "Network.requestWillBeSent"
    ]


def test_without_webassembly_the_page_says_so(browser):
    script = browser.execute_cdp_cmd(
        "Page.addScriptToEvaluateOnNewDocument", {"source": "delete globalThis.WebAssembly"}
    )
    try:
        page = open_page(browser, (PAGE_DIR / "index.html").as_uri())
        assert element(page, "unavailable").is_displayed()
        assert "needs WebAssembly" in element(page, "unavailable").text
    finally:
        browser.execute_cdp_cmd(
            "Page.removeScriptToEvaluateOnNewDocument", {"identifier": script["identifier"]}
        )


def aligned_rows(driver):
    """Each result drawn, with its line's number, how far its row's top stands from the top of the
    line of that number, the line's text and the result's."""
    return [
        tuple(row)
        for row in driver.execute_script(
            """
        return Array.from(document.querySelectorAll('.result'), (result) => {
            const line = document.querySelector(`.cm-line[data-line="${result.dataset.line}"]`);
            const apart = line && Math.abs(line.getBoundingClientRect().top
                - result.parentElement.getBoundingClientRect().top);
            return [Number(result.dataset.line), apart, line?.textContent, result.textContent];
        });"""
        )
    ]


def scroll_codes(driver, fraction):
    """Scrolls the list to a fraction of its height and waits until the editor has drawn it."""
    driver.execute_script(
        """
        const scroller = document.querySelector('#codes-editor .cm-scroller');
        scroller.scrollTop = arguments[0] * (scroller.scrollHeight - scroller.clientHeight);""",
        fraction,
    )
    driver.execute_async_script("requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")


@pytest.mark.parametrize("mode", ["compute", "append", "verify"])
def test_each_result_stays_beside_its_line_when_scrolled(page_from_disk, mode):
    """3000 lines, some with a character that no code may hold, some so long that they wrap, and
    half of them ending in their check character, each row's result compared with
    checkdigit-batch's for that line."""
    page = page_from_disk
    codes = [
        f"{n:07d}" + (" " if n % 10 == 3 else "") + ("ab" * 60 if n % 50 == 7 else "")
        for n in range(1, 3001)
    ]
    appended = run_batch(["-a"], "\n".join(codes).encode()).decode().splitlines()
    codes = [appended[i] if i % 2 else code for i, code in enumerate(codes)]
    text = "\n".join(codes)
    if mode == "verify":
        failing = {
            int(line.split(":")[1])
            for line in run_batch(["-c"], text.encode()).decode().splitlines()
        }
        expected = ["wrong: " if n in failing else "ok" for n in range(1, 3001)]
    else:
        expected = (
            run_batch(["-a"] if mode == "append" else [], text.encode()).decode().splitlines()
        )
        if mode == "append":
            expected = [shortened(line[:-1]) + line[-1] for line in expected]
    choose_mode(page, mode)
    paste(page, "codes", text)
    wait_for(
        page,
        lambda: text_of(page, "summary").startswith("3000 lines")
        or text_of(page, "summary").endswith("of 3000 lines are wrong"),
    )

    for fraction in (0, 0.37, 0.5, 1):
        scroll_codes(page, fraction)
        rows = aligned_rows(page)
        assert len(rows) >= 10
        for line, apart, code, result in rows:
            assert apart is not None and apart < 1, f"line {line} at {fraction}"
            assert code == codes[line - 1]
            assert result.startswith(expected[line - 1]), f"line {line}"
    assert rows[-1][0] == 3000


# A table whose quoted fields hold commas, quotes and a line break, whose header is recognised,
# and whose code column is not the first.
TABLE = (
    "name,code,note\n"
    '"Smith, John",DE-12*ab9,"line one\nline two"\n'
    '"Müller",124,plain\n'
    '"Doe, ""Jane""",12 4,"x, y"\n'
)


def test_table_file_column_chosen_and_downloaded_with_a_column_more(page_from_disk, tmp_path):
    page = page_from_disk
    table = tmp_path / "people.csv"
    table.write_text(TABLE, encoding="utf-8")
    choose_mode(page, "verify")
    element(page, "file").send_keys(str(table))
    wait_for(page, lambda: results(page) == [(1, "ok"), (2, "ok"), (3, "wrong: space at 3")])
    assert text_of(page, "file-name") == "people.csv"
    column = element(page, "column")
    assert [option.text for option in column.find_elements(By.TAG_NAME, "option")] == [
        "name",
        "code",
        "note",
    ]
    assert column.get_attribute("value") == "1"
    assert element(page, "header").is_selected()
    assert lines(page) == ["DE-12*ab9", "124", "12 4"]
    assert text_of(page, "summary") == "1 of 3 rows are wrong"
    page.find_element(By.TAG_NAME, "h1").click()  # no field keeps the focus
    save_full_page(page, "table.png")
    # The rows are numbered as in the file, the header being row 1.
    assert (
        page.execute_script(
            """return Array.from(document.querySelectorAll(
        '.cm-lineNumbers .cm-gutterElement'), (e) => e.textContent).filter((n) => n !== '')"""
        )[-3:]
        == ["2", "3", "4"]
    )
    assert (
        element(page, "codes").get_attribute("contenteditable") == "false"
        or page.execute_script("return document.getElementById('codes').ariaReadOnly") == "true"
    )

    assert download(page, tmp_path / "out", "people.csv").decode() == (
        "name,code,note,verified\n"
        '"Smith, John",DE-12*ab9,"line one\nline two",ok\n'
        '"Müller",124,plain,ok\n'
        '"Doe, ""Jane""",12 4,"x, y",unsupported byte 0x20 at column 3\n'
    )

    # Another column: the line break within a cell shows as ␤, and the cell is its code.
    Select(column).select_by_visible_text("note")
    choose_mode(page, "compute")
    assert lines(page) == ["line one␤line two", "plain", "x, y"]
    assert results(page) == [(1, "?"), (2, "2"), (3, "?")]
    assert download(page, tmp_path / "out", "people.csv").decode().splitlines()[:3] == [
        "name,code,note,check character",
        '"Smith, John",DE-12*ab9,"line one',
        'line two",?',
    ]

    # Without the header, its row is a row of codes too.
    element(page, "header").click()
    assert page.get_log("browser") == []
    assert lines(page)[0] == "note" and len(results(page)) == 4

    # Closed, the file leaves an empty list to type in.
    element(page, "close-file").click()
    assert (
        not element(page, "table-controls").is_displayed()
        and not element(page, "close-file").is_displayed()
    )
    assert text_of(page, "file-name") == "No file opened"
    ActionChains(page).send_keys("12").perform()
    assert (lines(page), results(page)) == (["12"], [(1, "4")])


def test_tab_separated_file(page_from_disk, tmp_path):
    page = page_from_disk
    table = tmp_path / "codes.tsv"
    table.write_text("12\tDE-12*ab\n1,2\tab\n", encoding="utf-8")
    element(page, "file").send_keys(str(table))
    wait_for(page, lambda: len(results(page)) == 2)
    assert not element(page, "header").is_selected()
    assert [
        option.text for option in element(page, "column").find_elements(By.TAG_NAME, "option")
    ] == ["Column 1", "Column 2"]
    assert lines(page) == ["DE-12*ab", "ab"]  # the column whose cells have check characters
    assert results(page) == [(1, "9"), (2, "3")]


# Lines of a mebibyte: one without a fault, one with a character that no code may hold far in,
# and one that ends in its check character.
LONG = "DE-12*ab" * 131072
LONG_LINES = [LONG, LONG[:900000] + " " + LONG[900000:]]
LONG_LINES.append(run_batch(["-a"], (LONG + "\n").encode()).decode().strip())


@pytest.mark.parametrize("mode, options, name", DOWNLOADS)
def test_long_lines_show_a_short_result_and_download_whole(
    page_from_disk, tmp_path, mode, options, name
):
    """What stands beside a long line and what the status says of it are short; the download
    holds the whole line."""
    page = page_from_disk
    choose_mode(page, mode)
    checks = run_batch([], "".join(line + "\n" for line in LONG_LINES).encode()).decode().split()
    expected = {
        "compute": checks,
        # The start of the line and its end, with its check character.
        "append": [shortened(line) + check for line, check in zip(LONG_LINES, checks)],
        "verify": [
            f"wrong: ends in “b”, not {run_batch([], (LONG[:-1] + chr(10)).encode()).decode().strip()}",
            "wrong: space at 900001",
            "ok",
        ],
    }[mode]
    for line, result in zip(LONG_LINES, expected):
        clear(page, "codes")
        (tmp_path / "long.txt").write_text(f"12\n{line}\n", encoding="ascii")
        element(page, "file").send_keys(str(tmp_path / "long.txt"))
        WebDriverWait(page, 60).until(
            lambda d: element(d, "download-results").is_enabled() and len(results(d)) == 2
        )
        assert results(page)[1] == (2, result)
        element(page, "codes").send_keys(Keys.CONTROL, Keys.HOME)
        element(page, "codes").send_keys(Keys.DOWN)
        assert text_of(page, "line-result").startswith("Line 2: ")
        assert len(text_of(page, "line-result")) < 120
        assert download(page, tmp_path, name) == run_batch(options, cwd=tmp_path, args=["long.txt"])


def test_long_lines_pasted_then_answered_again_in_each_mode(page_from_disk, tmp_path):
    """Lines longer than the pieces a paste is read in, then than those a new mode answers at a
    time, the last one ended by a CR LF: every mode's download is what checkdigit-batch writes."""
    page = page_from_disk
    text = "12\n" + "\n".join(LONG_LINES * 2) + "\r\n5"
    paste(page, "codes", text)
    for mode, options, name in sorted(DOWNLOADS, key=lambda download: download[0] != "verify"):
        choose_mode(page, mode)
        WebDriverWait(page, 60).until(lambda d: element(d, "download-results").is_enabled())
        assert download(page, tmp_path, name) == run_batch(options, text.encode()), mode


# Lines longer than the page shows whole (16 MiB): one that ends in its check character, and one
# with a character that no code may hold far in, where it is not shown, with a short one between.
TOO_LONG = "DE-12*ab" * (1 << 21) + "DE"
TOO_LONG_LINES = [
    run_batch(["-a"], (TOO_LONG + "\n").encode()).decode().strip(),
    "12",
    TOO_LONG[:10_000_000] + "ü" + TOO_LONG[10_000_000:],
]


def test_lines_too_long_to_show_whole(page_from_disk, tmp_path):
    """A file with lines too long to show whole is shown as read, each such line by its start and
    its end; in each mode every line is answered whole, and the download is what checkdigit-batch
    writes for the file."""
    page = page_from_disk
    (tmp_path / "too-long.txt").write_text(
        "".join(line + "\n" for line in TOO_LONG_LINES), encoding="utf-8"
    )
    element(page, "file").send_keys(str(tmp_path / "too-long.txt"))
    WebDriverWait(page, 60).until(
        lambda d: element(d, "download-results").is_enabled() and len(results(d)) == 3
    )
    long_one, short_one, hidden = TOO_LONG_LINES
    shown = lines(page)
    assert shown == [
        f"{long_one[:256]}…{long_one[-256:]}",
        short_one,
        f"{hidden[:256]}…{hidden[-256:]}",
    ]
    # Neither a key nor a paste over the whole list, however large, changes it.
    element(page, "codes").send_keys(Keys.END, "7")
    page.execute_async_script(
        "navigator.clipboard.writeText(arguments[0]).then(arguments[1])", "12\n" * 100000
    )
    element(page, "codes").send_keys(Keys.CONTROL, "a")
    element(page, "codes").send_keys(Keys.CONTROL, "v")
    assert lines(page) == shown
    assert "longer than 16 MiB" in text_of(page, "list-note")
    assert (
        page.execute_script("return document.querySelector('#codes .not-shown').title")
        == f"the middle of a line of {len(long_one.encode()):,} bytes, not shown"
    )
    checks = (
        run_batch([], "".join(line + "\n" for line in TOO_LONG_LINES).encode()).decode().split()
    )
    expected = {
        "compute": checks,
        "append": [shortened(line) + check for line, check in zip(TOO_LONG_LINES, checks)],
        "verify": ["ok", "ok", "wrong: “ü” at 10000001"],
    }
    for mode, options, name in DOWNLOADS:
        choose_mode(page, mode)
        WebDriverWait(page, 60).until(
            lambda d: element(d, "download-results").is_enabled()
            and [text for _, text in results(d)] == expected[mode]
        )
        # The character not shown is named, and the ellipsis that stands for it marked.
        element(page, "codes").send_keys(Keys.CONTROL, Keys.END)
        assert "“ü” at position 10000001 is not allowed" in text_of(page, "line-result")
        assert marked(page) == [(3, "…", "“ü” at position 10000001 is not allowed")]
        assert download(page, tmp_path, name) == run_batch(
            options, cwd=tmp_path, args=["too-long.txt"]
        ), mode


def test_large_paste_is_read_in_slices(page_from_disk, tmp_path):
    page = page_from_disk
    text = "".join(f"{n:014d}\n" if n % 1000 else f"{n:013d} \n" for n in range(30000))
    paste(page, "codes", text)
    WebDriverWait(page, 30).until(
        lambda d: text_of(d, "summary") == "30000 lines, 30 with a character that no code may hold"
    )
    assert download(page, tmp_path, "check-characters.txt") == run_batch([], text.encode())


def test_english_and_german(browser):
    browser.execute_cdp_cmd(
        "Emulation.setUserAgentOverride",
        {
            "userAgent": browser.execute_script("return navigator.userAgent"),
            "acceptLanguage": "de-AT,de;q=0.9,en;q=0.5",
        },
    )
    try:
        page = open_page(browser, (PAGE_DIR / "index.html").as_uri())
        assert page.execute_script("return document.documentElement.lang") == "de"
        assert page.title == "Prüfziffer eines Codes"
        assert element(page, "check-label").text == "Prüfziffer"
        element(page, "code").send_keys("DE-12*ab8")
        assert (
            text_of(page, "code-status")
            == "Falls „8“ als Prüfziffer gemeint ist: Die von DE-12*ab wäre 9."
        )
        element(page, "code").send_keys(Keys.LEFT, " ")
        assert text_of(page, "problem") == "Leerzeichen an Stelle 9 ist nicht erlaubt"
        choose_mode(page, "verify")
        paste(page, "codes", "125\n124")
        assert results(page) == [(1, "falsch: endet auf „5“ statt 4"), (2, "ok")]
        assert text_of(page, "summary") == "1 von 2 Zeilen ist falsch"
        german = texts_shown(page)

        element(page, "language").click()
        assert page.execute_script("return document.documentElement.lang") == "en"
        assert page.title == "Check character of a code"
        assert element(page, "language").text == "Deutsch"
        assert element(page, "language").get_attribute("lang") == "de"
        assert text_of(page, "problem") == "space at position 9 is not allowed"
        assert results(page) == [(1, "wrong: ends in “5”, not 4"), (2, "ok")]
        assert text_of(page, "summary") == "1 of 2 lines are wrong"
        english = texts_shown(page)
        # Every text is there in both, and none is left in the other language.
        assert all(english.values()) and all(german.values())
        assert [key for key in english if english[key] == german[key]] == ["code"]
    finally:
        browser.execute_cdp_cmd(
            "Emulation.setUserAgentOverride",
            {"userAgent": browser.execute_script("return navigator.userAgent")},
        )


def texts_shown(driver):
    return driver.execute_script(
        """
        const texts = {};
        for (const e of document.querySelectorAll('[data-text]')) texts[e.dataset.text] = e.textContent;
        return texts;"""
    )


def focused_with_visible_outline(driver):
    """The focused element's id (or value), and whether its focus ring shows: on the editor that
    holds it, or on the label that stands for a hidden file picker."""
    return driver.execute_script(
        """
        const focused = document.activeElement;
        const ring = focused.closest('.cm-editor') ?? (focused.type === 'file' ? focused.labels[0] : focused);
        const style = getComputedStyle(ring);
        const visible = style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
        return [focused.id || focused.value, visible];"""
    )


def test_whole_page_by_keyboard_with_visible_focus(page_from_disk):
    page = page_from_disk

    def press(*keys):  # to whatever has the focus
        ActionChains(page).send_keys(*keys).perform()

    press(Keys.TAB)
    assert focused_with_visible_outline(page) == ["language", True]
    press(Keys.TAB)
    assert focused_with_visible_outline(page) == ["code", True]
    press("12")
    assert text_of(page, "check") == "4"

    press(Keys.TAB)
    assert focused_with_visible_outline(page) == ["copy-appended", True]
    press(Keys.ENTER)
    wait_for(page, lambda: text_of(page, "copy-appended-status") == "Copied")

    press(Keys.TAB)  # into the modes, at the chosen one; the arrows choose another
    assert focused_with_visible_outline(page) == ["compute", True]
    press(Keys.ARROW_DOWN, Keys.ARROW_DOWN)
    assert focused_with_visible_outline(page) == ["verify", True]

    press(Keys.TAB)
    assert focused_with_visible_outline(page) == ["file", True]
    press(Keys.TAB)  # the editor shows its focus a moment after it has it
    wait_for(page, lambda: focused_with_visible_outline(page) == ["codes", True])
    press("124", Keys.ENTER, "125")
    assert results(page) == [(1, "ok"), (2, "wrong: ends in “5”, not 4")]

    press(Keys.TAB)  # the editor keeps no Tab for itself
    assert focused_with_visible_outline(page) == ["copy-results", True]
    press(Keys.ENTER)
    wait_for(page, lambda: text_of(page, "copy-results-status") == "Copied")
    press(Keys.TAB)
    assert focused_with_visible_outline(page) == ["download-results", True]


def fill_in_example(driver):
    driver.find_element(By.ID, "code").send_keys("DE-12*ab")
    paste(driver, "codes", TO_VERIFY)
    choose_mode(driver, "verify")
    driver.find_element(By.TAG_NAME, "h1").click()  # no field keeps the focus


def save_full_page(driver, name):
    """A screenshot of the whole page, not only of what the window shows."""
    size = driver.execute_script(
        "return [document.documentElement.scrollWidth, document.documentElement.scrollHeight]"
    )
    shot = driver.execute_cdp_cmd(
        "Page.captureScreenshot",
        {
            "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": size[0], "height": size[1], "scale": 1},
        },
    )
    SCREENSHOT_DIR.mkdir(parents=True, exist_ok=True)
    (SCREENSHOT_DIR / name).write_bytes(base64.b64decode(shot["data"]))


def test_phone_width_and_screenshots(page_from_disk):
    page = page_from_disk
    fill_in_example(page)
    assert page.execute_script("return window.innerWidth") == DESKTOP[0]
    save_full_page(page, "desktop.png")

    page.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
    # A long code, so that its answer has to wrap to fit.
    element(page, "code").send_keys("-0123456789" * 4)
    wait_for(page, lambda: page.execute_script("return window.innerWidth") == PHONE["width"])
    # Nothing sticks out sideways: the page never scrolls sideways on a phone.
    overflowing = page.execute_script(
        """
        return Array.from(document.querySelectorAll('body *'))
            .filter((e) => e.getBoundingClientRect().right > window.innerWidth + 0.5)
            .map((e) => e.id || e.className || e.tagName);"""
    )
    assert overflowing == []
    assert page.execute_script("return document.documentElement.scrollWidth") <= PHONE["width"]
    # A long line wraps in the editor, and its result still stands in its row, cut short.
    choose_mode(page, "append")
    element(page, "codes").send_keys(Keys.CONTROL, Keys.END)
    element(page, "codes").send_keys(Keys.ENTER, "DE-12*ab" * 8)
    appended = run_batch(["-a"], ("DE-12*ab" * 8).encode()).decode().strip()
    wait_for(page, lambda: results(page)[-1] == (8, shortened(appended[:-1]) + appended[-1]))
    line, result, editor = page.execute_script(
        """
        return ['.cm-line[data-line="8"]', '.result[data-line="8"]', '.cm-editor'].map(
            (selector) => document.querySelector(selector).getBoundingClientRect().toJSON());"""
    )
    assert line["height"] > 2 * result["height"]
    assert abs(line["top"] - result["top"]) < 1
    assert result["right"] <= editor["right"]
    save_full_page(page, "phone.png")


# A verify list whose lines fail for each reason, one of them long enough to wrap many times, and
# the reason for each line, whole, in English and German (whose reasons are longer); None for a
# line that holds.
FAILING = ["DE-12*ab8", "1\u00a02", "124", "", "0123456789" * 12 + "5", "12\t"]
REASONS = {
    "en": [
        "wrong: ends in “8”, not 9",
        "wrong: no-break space at position 2 is not allowed",
        None,
        "wrong: empty line",
        "wrong: ends in “5”, not 4",
        "wrong: tab at position 3 is not allowed",
    ],
    "de": [
        "falsch: endet auf „8“, nicht auf 9",
        "falsch: geschütztes Leerzeichen an Stelle 2 ist nicht erlaubt",
        None,
        "falsch: leere Zeile",
        "falsch: endet auf „5“, nicht auf 4",
        "falsch: Tabulator an Stelle 3 ist nicht erlaubt",
    ],
}
# A code with nowhere to break, as long as a code that the page must still fit on a phone.
LONG_CODE = "0123456789" * 8


@pytest.mark.parametrize("language", ["en", "de"])
def test_phone_width_fits_and_each_reason_is_shown_whole(page_from_disk, language):
    """At a phone's width and a desktop's nothing sticks out sideways in any mode, with a long
    code in the one-code box and long failing lines in the list, and the line with the cursor has
    its whole reason under it, where neither a pointer nor a screen reader is needed to read it.
    The screenshots show both widths."""
    page = page_from_disk
    if language == "de":
        element(page, "language").click()
    insert_text(page, "code", LONG_CODE)
    paste(page, "codes", "\n".join(FAILING))
    page.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
    for name, width in (("phone", PHONE["width"]), ("desktop", DESKTOP[0])):
        if name == "desktop":
            page.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        for mode in ("compute", "append", "verify"):
            choose_mode(page, mode)
            # A phone widens the page to whatever sticks out: it must stay as wide as the phone.
            assert (
                page.execute_script(
                    """
                const { scrollWidth, clientWidth } = document.documentElement;
                return [window.innerWidth, scrollWidth <= clientWidth];"""
                )
                == [width, True]
            ), mode
        for line, reason in enumerate(REASONS[language], 1):
            page.find_element(By.CSS_SELECTOR, f'#codes .cm-line[data-line="{line}"]').click()
            shown = page.execute_script(
                """
                const reasons = document.querySelectorAll('#codes-editor .reason');
                if (reasons.length !== 1) return reasons.length;
                const [reason] = reasons;
                const line = document.querySelector(`.cm-line[data-line="${arguments[0]}"]`);
                const [r, l, e] = [reason, line, reason.closest('.cm-editor')].map((x) => x.getBoundingClientRect());
                return {text: reason.textContent, clipped: reason.scrollWidth > reason.clientWidth,
                        under: Math.abs(r.top - l.bottom) < 1, inside: r.left >= e.left && r.right <= e.right};
                """,
                line,
            )
            if reason is None:
                assert shown == 0, f"line {line}"
            else:
                assert shown == {
                    "text": reason,
                    "clipped": False,
                    "under": True,
                    "inside": True,
                }, f"line {line}"
        page.find_element(By.CSS_SELECTOR, '#codes .cm-line[data-line="2"]').click()
        page.find_element(By.TAG_NAME, "h1").click()  # no field keeps the focus
        save_full_page(page, f"verify-{name}-{language}.png")
