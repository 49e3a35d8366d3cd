"""The checker page in headless Chromium, used as a person would: typing, pasting, dropping and
opening files, switching modes, copying and downloading, by keyboard and at phone width."""

import base64
import json

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from conftest import DESKTOP, PAGE_DIR, SCREENSHOT_DIR, open_page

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
        "navigator.clipboard.writeText(arguments[0]).then(arguments[1])", text)
    element(driver, id).click()
    element(driver, id).send_keys(Keys.CONTROL, "v")


def clipboard(driver):
    return driver.execute_async_script("navigator.clipboard.readText().then(arguments[0])")


def choose_mode(driver, value):
    driver.find_element(By.CSS_SELECTOR, f'input[name="mode"][value="{value}"]').click()


def marked_lines(driver):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#results mark'), (m) => m.textContent)")


def wait_for(driver, condition):
    return WebDriverWait(driver, 5).until(lambda d: condition())


# The README's worked example, typed a key at a time: the check after each key.
TYPED = [("D", "0"), ("E", "1"), ("-", "1"), ("1", "2"), ("2", "6"), ("*", "6"), ("a", "1"),
         ("b", "9")]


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
    assert not element(page, "copy-appended").is_enabled()

    # Mended, the code is answered again and the message goes.
    clear(page, "code")
    element(page, "code").send_keys("DE-12*ab")
    assert (text_of(page, "check"), text_of(page, "problem")) == ("9", "")
    assert element(page, "code").get_attribute("aria-invalid") == "false"


# An empty line (the empty code) and unsupported characters; the last LF ends the last line
# rather than starting an empty one.
LIST = "DE-12*ab\n12\n\n1 2\nGrüße\n"

TO_VERIFY = "DE-12*ab9\n124\n125\n1 2?\n\n12 \nDE-12*ab"
VERIFIED = [
    "ok    DE-12*ab9",
    "ok    124",
    "wrong 125 (ends in “5”, not 4)",
    "wrong 1 2? (space at position 2 is not allowed)",
    "wrong  (empty line)",
    "wrong 12  (ends in space, not 4)",
    "wrong DE-12*ab (ends in “b”, not 1)",
]


def test_pasted_list_in_each_mode(page):
    paste(page, "codes", LIST)
    assert element(page, "codes").get_attribute("value") == LIST
    assert text_of(page, "results") == "9\n4\n0\n?\n?\n"
    assert marked_lines(page) == ["?", "?"]
    assert text_of(page, "summary") == "5 codes, 2 have an unsupported character"

    choose_mode(page, "append")
    assert text_of(page, "results") == "DE-12*ab9\n124\n0\n1 2?\nGrüße?\n"
    assert marked_lines(page) == ["1 2?", "Grüße?"]

    choose_mode(page, "verify")
    clear(page, "codes")
    assert text_of(page, "results") == ""
    assert text_of(page, "summary") == ""
    paste(page, "codes", TO_VERIFY)
    assert text_of(page, "results") == "".join(line + "\n" for line in VERIFIED)
    assert marked_lines(page) == [line for line in VERIFIED if line.startswith("wrong")]
    assert text_of(page, "summary") == "5 of 7 lines are wrong"

    clear(page, "codes")
    paste(page, "codes", "DE-12*ab9")
    assert text_of(page, "summary") == "The line is right"
    paste(page, "codes", "\n124")
    assert text_of(page, "summary") == "All 2 lines are right"
    assert marked_lines(page) == []


def test_opened_file_is_read_as_a_list(page_from_disk, tmp_path):
    page = page_from_disk
    codes = tmp_path / "codes.txt"
    codes.write_bytes("DE-12*ab\r\nGrüße".encode())
    element(page, "file").send_keys(str(codes))
    wait_for(page, lambda: text_of(page, "results") == "9\n?\n")
    assert element(page, "codes").get_attribute("value") == "DE-12*ab\nGrüße"  # as a text area keeps it


def test_dropped_file_is_read_as_a_list(page_from_disk):
    page = page_from_disk
    page.execute_script("""
        const data = new DataTransfer();
        data.items.add(new File([arguments[0]], 'codes.txt', { type: 'text/plain' }));
        const box = document.getElementById('codes');
        for (const type of ['dragenter', 'dragover', 'drop']) {
            box.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
        }""", "12\n1 2\n")
    wait_for(page, lambda: text_of(page, "results") == "4\n?\n")
    assert "dropping" not in element(page, "codes").get_attribute("class")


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
    page.execute_script("""
        window.realClipboard = navigator.clipboard;
        Object.defineProperty(navigator, 'clipboard', { value: undefined });""")
    element(page, "code").send_keys("DE-12*ab")
    element(page, "copy-appended").click()
    wait_for(page, lambda: text_of(page, "copy-appended-status") == "Copied")
    assert page.switch_to.active_element == element(page, "copy-appended")
    assert page.execute_async_script(
        "window.realClipboard.readText().then(arguments[0])") == "DE-12*ab9"


def test_download_holds_the_results(page, tmp_path):
    page.execute_cdp_cmd("Browser.setDownloadBehavior",
                         {"behavior": "allow", "downloadPath": str(tmp_path)})
    paste(page, "codes", TO_VERIFY)
    choose_mode(page, "verify")
    element(page, "download-results").click()
    download = tmp_path / "verified.txt"
    wait_for(page, download.exists)
    assert download.read_text(encoding="utf-8") == "".join(line + "\n" for line in VERIFIED)


def test_label_is_proper_text_and_nothing_comes_from_elsewhere(page):
    assert element(page, "check-label").text == "Prüfziffer"
    assert page.execute_script("return document.characterSet") == "UTF-8"

    element(page, "code").send_keys("DE-12*ab")
    assert text_of(page, "check") == "9"
    assert not element(page, "unavailable").is_displayed()

    base = page.current_url.rsplit("/", 1)[0] + "/"
    page_files = ("index.html", "style.css", "checkdigit.js", "app.js")
    assert sorted(requested_urls(page)) == sorted(base + name for name in page_files)
    assert [entry for entry in page.get_log("browser") if entry["level"] == "SEVERE"] == []


def requested_urls(driver):
    events = (json.loads(entry["message"])["message"] for entry in driver.get_log("performance"))
    return [event["params"]["request"]["url"] for event in events
            if event["method"] == "Network.requestWillBeSent"]


def test_without_webassembly_the_page_says_so(browser):
    script = browser.execute_cdp_cmd(
        "Page.addScriptToEvaluateOnNewDocument", {"source": "delete globalThis.WebAssembly"})
    try:
        page = open_page(browser, (PAGE_DIR / "index.html").as_uri())
        assert element(page, "unavailable").is_displayed()
        assert "needs WebAssembly" in element(page, "unavailable").text
    finally:
        browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                {"identifier": script["identifier"]})


def focused_with_visible_outline(driver):
    return driver.execute_script("""
        const focused = document.activeElement;
        const style = getComputedStyle(focused);
        const visible = style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
        return [focused.id || focused.value, visible];""")


def test_whole_page_by_keyboard_with_visible_focus(page_from_disk):
    page = page_from_disk

    def press(*keys):  # to whatever has the focus
        ActionChains(page).send_keys(*keys).perform()

    press(Keys.TAB)
    assert focused_with_visible_outline(page) == ["code", True]
    press("12")
    assert text_of(page, "check") == "4"

    press(Keys.TAB)
    assert focused_with_visible_outline(page) == ["copy-appended", True]
    press(Keys.ENTER)
    wait_for(page, lambda: text_of(page, "copy-appended-status") == "Copied")

    press(Keys.TAB)  # into the modes, at the chosen one; the arrows choose another
    assert focused_with_visible_outline(page) == ["check", True]
    press(Keys.ARROW_DOWN, Keys.ARROW_DOWN)
    assert focused_with_visible_outline(page) == ["verify", True]

    press(Keys.TAB)
    assert focused_with_visible_outline(page) == ["codes", True]
    press("124", Keys.ENTER, "125")
    assert text_of(page, "results").splitlines() == ["ok    124", "wrong 125 (ends in “5”, not 4)"]

    for id in ["file", "results", "copy-results"]:
        press(Keys.TAB)
        assert focused_with_visible_outline(page) == [id, True]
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
        "return [document.documentElement.scrollWidth, document.documentElement.scrollHeight]")
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
        "captureBeyondViewport": True,
        "clip": {"x": 0, "y": 0, "width": size[0], "height": size[1], "scale": 1},
    })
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
    overflowing = page.execute_script("""
        return Array.from(document.querySelectorAll('body *'))
            .filter((e) => !e.closest('#results'))  // the lines scroll inside their box
            .filter((e) => e.getBoundingClientRect().right > window.innerWidth + 0.5)
            .map((e) => e.id || e.tagName);""")
    assert overflowing == []
    assert page.execute_script(
        "return document.documentElement.scrollWidth") <= PHONE["width"]
    # The two boxes stack rather than squeeze side by side.
    codes, results = (element(page, id).rect for id in ("codes", "results"))
    assert results["y"] >= codes["y"] + codes["height"]
    save_full_page(page, "phone.png")
