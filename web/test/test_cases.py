"""The one-code field against the table of cases that the tests of every form share."""

import re

from selenium.webdriver.common.by import By

from conftest import REPOSITORY


def read_cases():
    """The table's cases, as (code's bytes, check, note)."""
    table = REPOSITORY / "tests" / "check_digit_cases.tsv"
    rows = [
        line.split(b"\t")
        for line in table.read_bytes().split(b"\n")
        if line and not line.startswith(b"#")
    ]
    return [
        (
            re.sub(rb"\\x([0-9A-Fa-f]{2})", lambda m: bytes.fromhex(m[1].decode()), code),
            check.decode(),
            note.decode(),
        )
        for code, check, note in rows[1:]
    ]


def test_one_code_field_gives_each_cases_check(page_from_disk):
    page = page_from_disk
    field = page.find_element(By.ID, "code")
    field.click()
    shown = []
    expected = []
    for code, check, note in read_cases():
        # A field holds text: the codes whose bytes are UTF-8, and not the empty one, for which
        # the page shows no answer at all.
        try:
            text = code.decode()
        except UnicodeDecodeError:
            continue
        if not text:
            continue
        page.execute_script("arguments[0].value = ''", field)
        page.execute_cdp_cmd("Input.insertText", {"text": text})
        shown.append(
            (
                note,
                field.get_attribute("value"),
                *page.execute_script(
                    "return ['check', 'appended'].map((id) => document.getElementById(id).textContent)"
                ),
            )
        )
        expected.append((note, text, check, text + check if check != "?" else ""))
    assert shown == expected
