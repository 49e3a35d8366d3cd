"""Times the checker page on a large list in Debian's headless Chromium: a list of a million
codes opened from a file and pasted, then one character typed into a line. It prints, for each
way in and each mode, the time until every result and the summary are there, the longest time the
page did not answer (the longest task), the time from a key press to its line's new result, and
the time to download the results after it, with the longest task while they are made. Then, in
compute mode, files of as many lines that the page reads otherwise: a plain list with a byte that
is not UTF-8 in every thousandth line, beside the UTF-8 list again, each with the renderer's
largest resident memory. Then the same for a file of a short line and a very long one, which the
page shows by its start and its end, not for editing, with the time to download the results and
the longest task while it is made. Then a semicolon CSV file in Windows-1252 of three columns
(or the same rows in UTF-16, tab-separated after a byte order mark, as Excel writes "Unicode
Text"), opened in each mode, with the same times and the renderer's memory (its resident size
once all is shown and downloaded, and the most it ever held). The window is 1280x900, in which a
table's controls leave the editor below the fold.

usage: /usr/bin/python3 bench/page_benchmark.py [--lines N] [--repeat R] [--long-mb M]
       [--table-rows T] [--table-encoding cp1252|utf-16]
       (after the wasm workflow; --lines 0, --long-mb 0 or --table-rows 0 leaves that part out)

The targets: 10^6 lines answered within 0.5 s from a UTF-8 file and 1 s from a paste or a file
that is not UTF-8; a typed character's result within 100 ms; no task longer than 200 ms from a
file and the renderer under 1 GiB; with the long line, no task much longer than the page's slices
of 40 ms; a table of 10^6 rows shown within 1 s, no task longer than 200 ms, the renderer under
1 GiB. A benchmark, not a test: it reports figures and fails on nothing."""

import argparse
import os
import random
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "web" / "test"))
from conftest import PAGE_DIR, chromium  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz*-"

# Records, from the moment a file is chosen or text is pasted, when the summary last changed to
# a final text (not the progress), and every task longer than 50 ms.
WATCH = """
window.bench = { start: 0, done: 0, longest: 0 };
new PerformanceObserver((list) => {
    for (const task of list.getEntries()) {
        if (task.startTime + task.duration > bench.start) bench.longest = Math.max(bench.longest, task.duration);
    }
}).observe({ type: 'longtask' });
const begin = () => { bench.start = performance.now(); bench.done = 0; bench.longest = 0; };
document.getElementById('file').addEventListener('change', begin, true);
document.getElementById('download-results').addEventListener('click', begin, true);
document.addEventListener('paste', begin, true);
const summary = document.getElementById('summary');
new MutationObserver(() => {
    if (summary.textContent && document.getElementById('progress').hidden) bench.done = performance.now();
}).observe(summary, { childList: true, characterData: true, subtree: true });
"""

# Presses a key in the editor's line `line` and resolves with the time from the key press to the
# first frame after that line's result changed.
EDIT = """
const line = arguments[0];
const done = (ms) => (window.editDone = ms);
const result = () => document.querySelector(`.result[data-line="${line}"]`);
const before = result().textContent;
let pressed = 0;
document.addEventListener('keydown', (event) => (pressed = event.timeStamp), { capture: true, once: true });
const observer = new MutationObserver(() => {
    if (!result() || result().textContent === before) return;
    observer.disconnect();
    requestAnimationFrame(() => done(performance.now() - pressed));
});
observer.observe(document.querySelector('.cm-gutter.results'), { childList: true, subtree: true, characterData: true });
"""


def codes_file(lines, directory):
    generator = random.Random(20)
    path = Path(directory) / "codes.txt"
    with path.open("w", encoding="ascii", newline="\n") as out:
        for _ in range(lines):
            out.write("".join(generator.choices(ALPHABET, k=generator.randint(8, 20))) + "\n")
    return path


def wait_done(driver):
    """The time until every result is there and the longest task."""
    WebDriverWait(driver, 120, poll_frequency=0.05).until(
        lambda d: d.execute_script("return bench.done > 0")
    )
    return driver.execute_script("return [bench.done - bench.start, bench.longest]")


def open_fresh(driver, mode):
    """The page in a new tab, which the browser gives a renderer of its own, the old one closed, so
    that the renderer's memory is this page's alone."""
    old = driver.current_window_handle
    driver.switch_to.new_window("tab")
    new = driver.current_window_handle
    driver.switch_to.window(old)
    driver.close()
    driver.switch_to.window(new)
    driver.get((PAGE_DIR / "index.html").as_uri())
    driver.execute_script(WATCH)
    driver.find_element(By.CSS_SELECTOR, f'input[name="mode"][value="{mode}"]').click()


def edit_latency(driver):
    """Types a character at the end of the editor's last line but one."""
    editor = driver.find_element(By.ID, "codes")
    editor.send_keys(Keys.CONTROL, Keys.END)
    editor.send_keys(Keys.ARROW_UP, Keys.END)
    line = int(driver.find_element(By.ID, "line-result").text.split(":")[0].split()[-1])
    driver.execute_script("window.editDone = null;" + EDIT, line, "window.editDone")
    editor.send_keys("7")
    WebDriverWait(driver, 10, poll_frequency=0.01).until(
        lambda d: d.execute_script("return window.editDone !== null")
    )
    return driver.execute_script("return window.editDone")


def many_lines(driver, lines, repeat, directory):
    print(f"{lines} lines, median of {repeat} runs (ms)")
    print(
        f"{'way in':8} {'mode':8} {'all results':>12} {'longest task':>13} {'one edit':>9}"
        f" {'download':>9} {'longest task':>13}"
    )
    path = codes_file(lines, directory)
    downloads = Path(directory) / "list-downloads"
    downloads.mkdir()
    text = path.read_text()
    # Once untimed: the first pages of a browser's session are slower, whatever comes first.
    open_fresh(driver, "compute")
    driver.find_element(By.ID, "file").send_keys(str(path))
    wait_done(driver)
    for way in ("file", "paste"):
        for mode in ("compute", "append", "verify"):
            runs = []
            for _ in range(repeat):
                open_fresh(driver, mode)
                if way == "file":
                    driver.find_element(By.ID, "file").send_keys(str(path))
                else:
                    driver.execute_async_script(
                        "navigator.clipboard.writeText(arguments[0]).then(arguments[1])", text
                    )
                    driver.find_element(By.ID, "codes").click()
                    driver.find_element(By.ID, "codes").send_keys(Keys.CONTROL, "v")
                load, longest = wait_done(driver)
                edit = edit_latency(driver)
                runs.append((load, longest, edit, *download_time(driver, str(downloads))))
            figures = (statistics.median(column) for column in zip(*runs))
            print(
                f"{way:8} {mode:8} "
                + " ".join(
                    f"{figure:{width}.0f}" for figure, width in zip(figures, (12, 13, 9, 9, 13))
                ),
                flush=True,
            )


def not_utf8_file(lines, directory):
    """A plain list with the byte 0xFF in every thousandth line."""
    generator = random.Random(40)
    path = Path(directory) / "bytes.txt"
    with path.open("wb") as out:
        for n in range(lines):
            code = "".join(generator.choices(ALPHABET, k=generator.randint(8, 20))).encode()
            out.write((code[:4] + b"\xff" + code[4:] if n % 1000 == 0 else code) + b"\n")
    return path


def other_files(driver, lines, repeat, directory):
    print(f"\n{lines} lines from a file, compute mode, median of {repeat} runs")
    print(f"{'file':18} {'all results':>12} {'longest task':>13} {'renderer MiB':>13}")
    paths = {
        "not UTF-8": not_utf8_file(lines, directory),
        "UTF-8": codes_file(lines, directory),
    }
    for name, path in paths.items():
        runs = []
        for _ in range(repeat):
            open_fresh(driver, "compute")
            driver.find_element(By.ID, "file").send_keys(str(path))
            runs.append((*wait_done(driver), renderer_memory()[1]))
        load, longest, memory = (statistics.median(column) for column in zip(*runs))
        print(f"{name:18} {load:12.0f} {longest:13.0f} {memory:13.0f}", flush=True)


def long_line_file(megabytes, directory):
    path = Path(directory) / "long.txt"
    with path.open("w", encoding="ascii", newline="\n") as out:
        out.write("12\n")
        for _ in range(megabytes):
            out.write("DE-12*ab" * (1 << 17))
        out.write("\n")
    return path


def download_time(driver, directory):
    """Clicks Download and gives the time until the file is there, and the longest task meanwhile."""
    driver.execute_cdp_cmd(
        "Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": directory}
    )
    for old in Path(directory).iterdir():
        old.unlink()
    started = time.monotonic()
    driver.find_element(By.ID, "download-results").click()
    WebDriverWait(driver, 300, poll_frequency=0.05).until(
        lambda d: any(Path(directory).iterdir()) and not list(Path(directory).glob("*.crdownload"))
    )
    return 1000 * (time.monotonic() - started), driver.execute_script("return bench.longest")


def opened_and_downloaded(driver, path, mode, repeat, downloads, also=tuple):
    """The medians, over `repeat` runs in a fresh page in the mode, of the time until the file's
    every result is there, the longest task meanwhile, the time to download the results and its
    longest task, and then whatever `also()` gives after each run."""
    runs = []
    for _ in range(repeat):
        open_fresh(driver, mode)
        driver.find_element(By.ID, "file").send_keys(str(path))
        load, longest = wait_done(driver)
        runs.append((load, longest, *download_time(driver, str(downloads)), *also()))
    return (statistics.median(column) for column in zip(*runs))


def long_line(driver, megabytes, repeat, directory):
    print(f"\na short line and one of {megabytes} MiB, median of {repeat} runs (ms)")
    print(
        f"{'mode':8} {'all results':>12} {'longest task':>13} {'download':>9} {'longest task':>13}"
    )
    path = long_line_file(megabytes, directory)
    downloads = Path(directory) / "downloads"
    downloads.mkdir()
    # Once untimed, as for the many lines.
    open_fresh(driver, "compute")
    driver.find_element(By.ID, "file").send_keys(str(path))
    wait_done(driver)
    for mode in ("compute", "append", "verify"):
        figures = opened_and_downloaded(driver, path, mode, repeat, downloads)
        print(
            f"{mode:8} "
            + " ".join(f"{figure:{width}.0f}" for figure, width in zip(figures, (12, 13, 9, 13))),
            flush=True,
        )


def table_file(rows, encoding, directory):
    """A semicolon CSV file in Windows-1252 as Excel writes it: a header, then a row number, a code
    and a name with letters outside ASCII, CR LF after each row. In UTF-16 (encoding "utf-16"), the
    same rows tab-separated after a byte order mark, as Excel writes "Unicode Text"."""
    generator = random.Random(21)
    separator = ";" if encoding == "cp1252" else "\t"
    path = Path(directory) / ("articles.csv" if encoding == "cp1252" else "articles.txt")
    names = ["Schraube", "Dübel", "Mutter", "Unterlegscheibe", "Straßenkappe", "Zähler"]
    with path.open("w", encoding=encoding, newline="") as out:
        out.write(separator.join(["Nr", "Artikelnummer", "Bezeichnung"]) + "\r\n")
        for row in range(1, rows + 1):
            code = "".join(generator.choices(ALPHABET, k=generator.randint(8, 14)))
            name = f"{generator.choice(names)} {generator.randint(1, 99)} mm"
            out.write(separator.join([str(row), code, name]) + "\r\n")
    return path


def renderer_memory():
    """The resident size of this benchmark's browser's renderers, now and at their most, in MiB:
    the largest of each."""
    parents, statuses = {}, {}
    for status in Path("/proc").glob("[0-9]*/status"):
        try:
            fields = dict(
                line.split(":", 1) for line in status.read_text().splitlines() if ":" in line
            )
            command = (status.parent / "cmdline").read_bytes()
        except OSError:
            continue
        pid = int(status.parent.name)
        parents[pid] = int(fields["PPid"])
        if b"--type=renderer" in command:
            statuses[pid] = fields
    now = most = 0
    for pid, fields in statuses.items():
        ancestor = pid
        while ancestor > 1 and ancestor != os.getpid():
            ancestor = parents.get(ancestor, 0)
        if ancestor == os.getpid():
            now = max(now, int(fields["VmRSS"].split()[0]) // 1024)
            most = max(most, int(fields["VmHWM"].split()[0]) // 1024)
    return now, most


def table(driver, rows, encoding, repeat, directory):
    print(f"\na table of {rows} rows in {encoding}, median of {repeat} runs (ms, MiB)")
    print(
        f"{'mode':8} {'all results':>12} {'longest task':>13} {'download':>9} {'longest task':>13}"
        f" {'renderer':>9} {'at most':>8}"
    )
    path = table_file(rows, encoding, directory)
    downloads = Path(directory) / "table-downloads"
    downloads.mkdir()
    open_fresh(driver, "compute")
    driver.find_element(By.ID, "file").send_keys(str(path))
    wait_done(driver)
    for mode in ("compute", "append", "verify"):
        figures = opened_and_downloaded(driver, path, mode, repeat, downloads, renderer_memory)
        print(
            f"{mode:8} "
            + " ".join(
                f"{figure:{width}.0f}" for figure, width in zip(figures, (12, 13, 9, 13, 9, 8))
            ),
            flush=True,
        )


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lines", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--long-mb", type=int, default=200)
    parser.add_argument("--table-rows", type=int, default=1_000_000)
    parser.add_argument("--table-encoding", choices=("cp1252", "utf-16"), default="cp1252")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as directory, chromium(directory) as driver:
        if args.lines:
            many_lines(driver, args.lines, args.repeat, directory)
            other_files(driver, args.lines, args.repeat, directory)
        if args.long_mb:
            long_line(driver, args.long_mb, args.repeat, directory)
        if args.table_rows:
            table(driver, args.table_rows, args.table_encoding, args.repeat, directory)


if __name__ == "__main__":
    main()
