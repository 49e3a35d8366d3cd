"""The checker page on a file of a million codes: every result there, each download what
checkdigit-batch writes for the same file, and one line edited. The file is opened once for the
module, which takes a few seconds; how long it takes is the benchmark's business."""

import random

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from conftest import PAGE_DIR, open_page, run_batch
from test_page import choose_mode, download, element, results, save_full_page, text_of

LINES = 1_000_000
# Codes of 8 to 20 characters, about one in 40 with a character that no code may hold, and about
# one in 10 ending in its check character.
ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz*-"


def million_codes():
    generator = random.Random(1)
    codes = []
    for n in range(LINES):
        code = "".join(generator.choices(ALPHABET, k=generator.randint(8, 20)))
        if n % 40 == 7:
            code = code[:5] + generator.choice(" +ü\t") + code[5:]
        codes.append(code)
    return codes


@pytest.fixture(scope="module")
def million(browser, tmp_path_factory):
    """The page with the file opened, and the file."""
    directory = tmp_path_factory.mktemp("million")
    codes = million_codes()
    appended = run_batch(["-a"], ("\n".join(codes[::10]) + "\n").encode()).decode().split("\n")
    codes[::10] = appended[:-1]
    path = directory / "codes.txt"
    path.write_text("".join(code + "\n" for code in codes), encoding="utf-8")
    page = open_page(browser, (PAGE_DIR / "index.html").as_uri())
    element(page, "file").send_keys(str(path))
    WebDriverWait(page, 120).until(lambda d: text_of(d, "summary").startswith(f"{LINES} lines"))
    return page, path


def batch_of(path, options):
    """What checkdigit-batch writes for the file, named as the page names it."""
    return run_batch(options, cwd=path.parent, args=[path.name])


def test_every_result_of_a_million_lines(million, tmp_path):
    page, path = million
    checks = batch_of(path, []).decode().split("\n")[:-1]
    assert (
        text_of(page, "summary")
        == f"{LINES} lines, {checks.count('?')} with a character that no code may hold"
    )
    element(page, "codes").send_keys(Keys.CONTROL, Keys.END)
    WebDriverWait(page, 5).until(lambda d: results(d) and results(d)[-1][0] == LINES)
    assert [text for _, text in results(page)[-5:]] == checks[-5:]
    page.find_element(By.TAG_NAME, "h1").click()  # no field keeps the focus
    save_full_page(page, "million.png")

    for mode, options, name in [
        ("compute", [], "check-characters.txt"),
        ("append", ["-a"], "codes-with-check.txt"),
        ("verify", ["-c"], "verified.txt"),
    ]:
        choose_mode(page, mode)
        WebDriverWait(page, 60).until(lambda d: element(d, "download-results").is_enabled())
        # Compared as a flag: a failing comparison of 15 MB would take pytest ages to explain.
        downloaded, written = download(page, tmp_path, name), batch_of(path, options)
        same = downloaded == written
        assert same, (
            f"{mode}: the download differs from checkdigit-batch's output "
            f"from byte {next((i for i, (a, b) in enumerate(zip(downloaded, written)) if a != b), min(len(downloaded), len(written)))}"
        )
    failing = batch_of(path, ["-c"]).count(b"\n")
    assert text_of(page, "summary") == f"{failing} of {LINES} lines are wrong"


def test_one_line_edited_in_a_million(million):
    """A character typed at the end of a line half-way down, then taken back."""
    page, path = million
    choose_mode(page, "compute")
    WebDriverWait(page, 60).until(lambda d: element(d, "download-results").is_enabled())
    summary = text_of(page, "summary")
    page.execute_script(
        """
        const scroller = document.querySelector('#codes-editor .cm-scroller');
        scroller.scrollTop = scroller.scrollHeight / 2;"""
    )
    # Drawn there, not still at the end, where the test before left the cursor.
    WebDriverWait(page, 5).until(
        lambda d: results(d) and LINES / 3 < results(d)[0][0] < 2 * LINES / 3
    )
    # A line in sight whose code has a check character.
    number = next(n for n, check in results(page)[5:] if check != "?")
    # The editor may draw a line afresh at any update, so the line is looked up each time, never
    # kept as an element.
    line_text = (
        f"return document.querySelector('.cm-line[data-line=\"{number}\"]')?.textContent ?? null"
    )
    code = WebDriverWait(page, 5).until(lambda d: d.execute_script(line_text))
    page.find_element(By.CSS_SELECTOR, f'.cm-line[data-line="{number}"]').click()
    element(page, "codes").send_keys(Keys.END, "7")
    check = run_batch([], f"{code}7\n".encode()).decode().strip()
    WebDriverWait(page, 5).until(lambda d: (number, check) in results(d))
    assert text_of(page, "line-result") == f"Line {number}: {check}"
    assert page.execute_script(line_text) == code + "7"

    element(page, "codes").send_keys(Keys.BACKSPACE)
    WebDriverWait(page, 5).until(lambda d: text_of(d, "summary") == summary)
    assert (
        page.find_element(By.CSS_SELECTOR, f'.result[data-line="{number}"]').text
        == run_batch([], f"{code}\n".encode()).decode().strip()
    )
