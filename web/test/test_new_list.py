"""A new list, opened from a file or pasted whole, is answered all at once, from the file's bytes
where it comes from a file: every answer is what checkdigit-batch gives for the same bytes,
whatever the line ends, byte order marks, empty lines, bytes that are not UTF-8 and last line;
then one line edited is answered again, and every other keeps its answer."""

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from conftest import run_batch
from test_page import choose_mode, download, element, results, text_of

OPTIONS = {"compute": [], "append": ["-a"], "verify": ["-c"]}
NAMES = {
    "compute": "check-characters.txt",
    "append": "codes-with-check.txt",
    "verify": "verified.txt",
}

# One of each kind of line, with its line end: codes with and without their check character,
# empty lines, a CR that stays in its line, a mark that only the file's first byte order mark
# is not, and characters that no code may hold.
BLOCK = [
    b"DE-12*ab9\n",
    b"124\r\n",
    b"\n",
    b"\r\n",
    b"12 4\n",
    "Grüße\r\n".encode(),
    b"5\n",
    b"12\r\r\n",
    b"\xef\xbb\xbf124\n",
    b"1\t2\r\n",
    "ab😀\n".encode(),
    b"0\n",
    b"DE-12*ab\n",
]
# Lines that are not UTF-8, which a file may hold.
NOT_UTF8 = [b"Gr\xfc\xdfe\n", b"\xc0\xaf\r\n", b"12\xff\n"]
# The list ends in a line without an LF.
LAST = b"DE-12*ab8"
# The line edited, and the character typed at its end.
EDITED, TYPED = 2, "7"


def list_bytes(blocks, extra=()):
    return b"".join(BLOCK * blocks) + b"".join(extra) + LAST


def expected_summary(mode, data):
    """What the page says of a whole list in a mode, from checkdigit-batch's output for it."""
    checks = run_batch([], input=data).splitlines()
    if mode == "verify":
        return f"{len(run_batch(['-c'], input=data).splitlines())} of {len(checks)} lines are wrong"
    return f"{len(checks)} lines, {checks.count(b'?')} with a character that no code may hold"


def load(page, way, path, data):
    if way == "paste":
        page.execute_async_script(
            "navigator.clipboard.writeText(arguments[0]).then(arguments[1])", data.decode()
        )
        element(page, "codes").click()
        element(page, "codes").send_keys(Keys.CONTROL, "a")
        element(page, "codes").send_keys(Keys.CONTROL, "v")
    else:
        path.write_bytes(data)
        element(page, "file").send_keys(str(path))


def batch_output(way, options, path, data):
    """checkdigit-batch's output for the list: for a file, named as the page names it."""
    if way == "paste":
        return run_batch(options, input=data)
    return run_batch(options, cwd=path.parent, args=[path.name])


# A file starts with a byte order mark; a paste of more than 2^18 characters replaces the list
# whole, which a shorter one would not. A file is read in pieces of 256 KiB.
WAYS = {
    "file": b"\xef\xbb\xbf" + list_bytes(16000),
    "paste": list_bytes(5000),
    "file-not-utf8": list_bytes(40, NOT_UTF8 * 5) + b"\n",
}


@pytest.mark.parametrize("way", WAYS)
def test_new_list_answered_as_checkdigit_batch_then_one_line_edited(page_from_disk, tmp_path, way):
    page = page_from_disk
    data = WAYS[way]
    path = tmp_path / "codes.txt"
    kind = "paste" if way == "paste" else "file"
    for mode in ("verify", "append", "compute"):
        expected = expected_summary(mode, data)
        choose_mode(page, mode)
        load(page, kind, path, data)
        WebDriverWait(page, 60).until(
            lambda d: element(d, "download-results").is_enabled()
            and text_of(d, "summary") == expected
        )
        if way != "file-not-utf8":  # whose download is made of its bytes, not of the answers
            assert download(page, tmp_path / "out", NAMES[mode]) == batch_output(
                kind, OPTIONS[mode], path, data
            ), mode
    checks = batch_output(kind, [], path, data).decode().split("\n")
    assert results(page) and all(text == checks[n - 1] for n, text in results(page))
    if way == "file-not-utf8":
        return

    # The line edited: its result follows, and the list is that of the edited bytes.
    line = page.find_element(By.CSS_SELECTOR, f'.cm-line[data-line="{EDITED}"]')
    line.click()
    element(page, "codes").send_keys(Keys.END, TYPED)
    at = -1
    for _ in range(EDITED):
        at = data.index(b"\n", at + 1)
    at -= data[at - 1] == ord("\r")  # the line's text ends before its CR LF
    edited = data[:at] + TYPED.encode() + data[at:]
    check = run_batch([], input=edited).decode().split("\n")[EDITED - 1]
    WebDriverWait(page, 5).until(lambda d: (EDITED, check) in results(d))
    assert download(page, tmp_path / "out", NAMES["compute"]) == run_batch([], input=edited)


def test_paste_over_a_whole_file_makes_a_list_of_its_own(page_from_disk, tmp_path):
    """Neither the file's byte order mark, which append would write through, nor its name, which
    verify would give, belongs to what is pasted over it."""
    page = page_from_disk
    path = tmp_path / "marked.txt"
    path.write_bytes(b"\xef\xbb\xbf12\n")
    element(page, "file").send_keys(str(path))
    WebDriverWait(page, 5).until(
        lambda d: text_of(d, "list-note").startswith("The file starts with a byte order mark")
    )
    for text, way in (
        ("34\n1 2\n", "by the editor"),
        (list_bytes(5000).decode(), "whole, in slices"),
    ):
        choose_mode(page, "append")
        load(page, "paste", None, text.encode())
        WebDriverWait(page, 30).until(
            lambda d: element(d, "download-results").is_enabled()
            and text_of(d, "summary") == expected_summary("append", text.encode())
        )
        assert (text_of(page, "file-name"), text_of(page, "list-note")) == (
            "No file opened",
            "",
        ), way
        assert download(page, tmp_path / "out", NAMES["append"]) == run_batch(
            ["-a"], input=text.encode()
        ), way
        choose_mode(page, "verify")
        WebDriverWait(page, 30).until(lambda d: element(d, "download-results").is_enabled())
        assert download(page, tmp_path / "out", NAMES["verify"]) == run_batch(
            ["-c"], input=text.encode()
        ), way
        element(page, "file").send_keys(str(path))
        WebDriverWait(page, 5).until(lambda d: text_of(d, "file-name") == "marked.txt")


def test_byte_order_mark_that_starts_a_paste_is_no_part_of_its_first_line(page_from_disk, tmp_path):
    """As checkdigit-batch skips one at the start of what it reads, and writes it through in
    append mode: pasted into the editor, or pasted whole and read in slices."""
    page = page_from_disk
    for text in ("\ufeff124\n12 4\n1249", "\ufeff" + list_bytes(5000).decode()):
        data = text.encode()
        for mode in ("verify", "append", "compute"):
            choose_mode(page, mode)
            load(page, "paste", None, data)
            WebDriverWait(page, 30).until(
                lambda d: element(d, "download-results").is_enabled()
                and text_of(d, "summary") == expected_summary(mode, data)
            )
            assert download(page, tmp_path / "out", NAMES[mode]) == run_batch(
                OPTIONS[mode], input=data
            ), (mode, len(text))
        assert results(page)[0] == (1, run_batch([], input=data).decode().split("\n")[0])
