"""Fixtures for the checker page's tests: Debian's headless Chromium driven through chromedriver,
the built page (node web/build.mjs, after the wasm workflow) opened from disk and from a static
server on loopback, and checkdigit-batch, whose output the page's downloads must equal (the dev
build's, or the one CHECKDIGIT_BATCH names)."""

import os
import re
import subprocess
import sys
import tempfile
from contextlib import contextmanager
from pathlib import Path

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

REPOSITORY = Path(__file__).resolve().parents[2]
PAGE_DIR = Path(os.environ.get("CHECKDIGIT_WEB_DIR", REPOSITORY / "build" / "wasm" / "web"))
SCREENSHOT_DIR = PAGE_DIR.parent / "screenshots"
BATCH = Path(os.environ.get("CHECKDIGIT_BATCH", REPOSITORY / "build" / "dev" / "checkdigit-batch"))
DESKTOP = (1280, 900)

# The machine's network is closed: Chromium is kept from reaching for its own services.
CHROMIUM_FLAGS = [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    f"--window-size={DESKTOP[0]},{DESKTOP[1]}",
]


@contextmanager
def chromium(profile):
    """Chromium with its profile in the folder profile, allowed to use the clipboard."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in CHROMIUM_FLAGS + [f"--user-data-dir={profile}"]:
        options.add_argument(flag)
    # The console's messages, and the network's events, which show every request.
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.execute_cdp_cmd(
            "Browser.grantPermissions",
            {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]},
        )
        yield driver
    finally:
        driver.quit()


@pytest.fixture(scope="session")
def browser():
    if not (PAGE_DIR / "index.html").is_file():
        pytest.fail(f"no page in {PAGE_DIR}: run the wasm workflow, then node web/build.mjs")
    with tempfile.TemporaryDirectory(prefix="checkdigit-chromium-") as profile, chromium(
        profile
    ) as driver:
        yield driver


@pytest.fixture(scope="session")
def server():
    """The page's folder served by Python's static server on a free loopback port."""
    process = subprocess.Popen(
        [
            sys.executable,
            "-u",
            "-m",
            "http.server",
            "0",
            "--bind",
            "127.0.0.1",
            "--directory",
            str(PAGE_DIR),
        ],
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
        text=True,
    )
    try:
        port = re.search(r"port (\d+)", process.stdout.readline()).group(1)
        yield f"http://127.0.0.1:{port}/"
    finally:
        process.terminate()
        process.wait()


def open_page(driver, url):
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    for log in ("browser", "performance"):
        driver.get_log(log)  # what earlier pages logged is theirs
    driver.get(url)
    WebDriverWait(driver, 10).until(
        lambda d: d.execute_script("return document.readyState") == "complete"
    )
    return driver


@pytest.fixture(params=["file", "http"])
def page(request, browser):
    """The page, fresh, from disk and from the static server in turn."""
    url = (
        (PAGE_DIR / "index.html").as_uri()
        if request.param == "file"
        else request.getfixturevalue("server") + "index.html"
    )
    return open_page(browser, url)


@pytest.fixture
def page_from_disk(browser):
    return open_page(browser, (PAGE_DIR / "index.html").as_uri())


def run_batch(options, input=None, cwd=None, args=()):
    """checkdigit-batch's standard output, as bytes, for input on standard input or the files args."""
    if not BATCH.is_file():
        pytest.fail(f"no checkdigit-batch at {BATCH}: build the dev preset or set CHECKDIGIT_BATCH")
    return subprocess.run(
        [str(BATCH), *options, *args], input=input, cwd=cwd, stdout=subprocess.PIPE
    ).stdout
