"""The page's spreadsheet part in headless Chromium: the formula for the cell the user names, as
the build's spreadsheet_formula prints it (the dev build's, or the one CHECKDIGIT_FORMULA names),
copied as it stands; and the two workbooks that it offers, beside the page."""

import os
import subprocess
import zipfile
from pathlib import Path

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from conftest import PAGE_DIR, REPOSITORY

FORMULA = Path(
    os.environ.get(
        "CHECKDIGIT_FORMULA", REPOSITORY / "build" / "dev" / "spreadsheet" / "spreadsheet_formula"
    )
)


def printed(cell, *options):
    out = subprocess.run([str(FORMULA), *options, cell], stdout=subprocess.PIPE, check=True).stdout
    return out.decode("utf-8").rstrip("\n")


def value(driver, id):
    return driver.find_element(By.ID, id).get_property("value")


def name_cell(driver, cell):
    field = driver.find_element(By.ID, "formula-cell")
    field.send_keys(Keys.CONTROL, "a")
    field.send_keys(cell)


def test_formula_for_the_cell_named_and_copied(page):
    assert [value(page, "formula-english"), value(page, "formula-german")] == [
        printed("A2"),
        printed("A2", "--german"),
    ]

    name_cell(page, "c$17")
    assert [value(page, "formula-english"), value(page, "formula-german")] == [
        printed("C$17"),
        printed("C$17", "--german"),
    ]
    page.find_element(By.ID, "copy-formula-german").click()
    WebDriverWait(page, 10).until(
        lambda d: d.find_element(By.ID, "copy-formula-german-status").text == "Copied"
    )
    assert page.execute_async_script(
        "navigator.clipboard.readText().then(arguments[0])"
    ) == printed("C$17", "--german")

    name_cell(page, "C")
    assert [value(page, "formula-english"), value(page, "formula-german")] == ["", ""]
    assert page.find_element(By.ID, "formula-problem").text == "Name a cell such as A2 or $C$5."
    assert page.find_element(By.ID, "copy-formula-english").get_property("disabled")


def test_the_workbooks_stand_beside_the_page(page_from_disk):
    links = page_from_disk.find_elements(By.CSS_SELECTOR, "a[download]")
    assert [link.get_attribute("href") for link in links] == [
        (PAGE_DIR / name).as_uri() for name in ("checkdigit.xlsx", "checkdigit.ods")
    ]
    with zipfile.ZipFile(PAGE_DIR / "checkdigit.xlsx") as xlsx:
        assert "xl/worksheets/sheet1.xml" in xlsx.namelist()
    with zipfile.ZipFile(PAGE_DIR / "checkdigit.ods") as ods:
        assert ods.read("mimetype") == b"application/vnd.oasis.opendocument.spreadsheet"
