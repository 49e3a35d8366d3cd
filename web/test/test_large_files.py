"""Large files opened in a window too short to show the editor when they arrive: a table's
controls, or the window's height, leave the editor below the fold. Every result is there in the
end, and the editor draws the lines in sight and a margin, never the whole list. How long it takes
is the benchmark's business: the waits are generous."""

import pytest
from selenium.webdriver.support.ui import WebDriverWait

from conftest import PAGE_DIR, open_page
from test_page import element, text_of

# The editor draws the lines in sight and some margin: a few hundred at most at any height here.
DRAWN_AT_MOST = 300


def semicolon_table(rows):
    lines = ["id;code;note\r\n"] + [f"{n};DE-{n}*ab;row {n}\r\n" for n in range(1, rows)]
    return "".join(lines).encode("utf-8")


def one_column(rows):
    return "".join(f"{n}\n" for n in range(rows)).encode("ascii")


def not_utf8(rows):
    # One byte that is not UTF-8, half-way down.
    return one_column(rows // 2) + b"12\xff\n" + one_column(rows - rows // 2 - 1)


# name, bytes, the summary's start once every result is there, the window's height, and
# whether a script polls the page meanwhile as a benchmark would.
CASES = [
    ("table.csv", lambda: semicolon_table(250_000), "249999 rows", 900, False),
    ("column.csv", lambda: one_column(1_000_000), "1000000 rows", 900, False),
    ("bytes.txt", lambda: not_utf8(1_000_000), "1000000 lines", 700, False),
    ("codes.txt", lambda: one_column(1_000_000), "1000000 lines", 700, False),
    ("polled.txt", lambda: one_column(400_000), "400000 lines", 700, True),
]


@pytest.mark.parametrize(
    "name, data, summary, height, polled", CASES, ids=[case[0] for case in CASES]
)
def test_large_file_out_of_view_gets_its_results(
    browser, tmp_path, name, data, summary, height, polled
):
    page = open_page(browser, (PAGE_DIR / "index.html").as_uri())
    page.execute_cdp_cmd(
        "Emulation.setDeviceMetricsOverride",
        {"width": 1280, "height": height, "deviceScaleFactor": 1, "mobile": False},
    )
    try:
        path = tmp_path / name
        path.write_bytes(data())
        element(page, "file").send_keys(str(path))
        WebDriverWait(page, 120, poll_frequency=0.05 if polled else 0.5).until(
            lambda d: text_of(d, "summary").startswith(summary)
        )
        drawn = page.execute_script(
            "return [document.querySelectorAll('#codes .cm-line').length,"
            " document.querySelectorAll('#codes-editor .result').length]"
        )
        assert max(drawn) <= DRAWN_AT_MOST, drawn
    finally:
        page.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
