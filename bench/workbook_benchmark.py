"""Times the two ready workbooks in headless LibreOffice Calc: opened, 20,000 codes pasted into
column A below the example code (until column B shows the last one's check character), and saved
again in their own format. It prints the median of each over the repetitions, and the size of the saved file.

usage: /usr/bin/python3 bench/workbook_benchmark.py [--repeat R] [--codes N]
       (after the spreadsheet stage, or a dev build of spreadsheet_workbooks and checkdigit-batch)

A benchmark, not a test: it reports figures and fails on nothing."""

import argparse
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "spreadsheet" / "tests"))
import uno  # noqa: E402
from test_formula import BUILD, Calc, libreoffice, random_codes  # noqa: E402


def run(calc, folder, suffix, codes):
    path = folder / f"bench.{suffix}"
    path.write_bytes((BUILD / "spreadsheet" / f"checkdigit.{suffix}").read_bytes())
    start = time.perf_counter()
    document = calc.open(uno.systemPathToFileUrl(str(path)))
    sheet = document.Sheets.getByIndex(0)
    sheet.getCellRangeByName("B2").getString()
    opened = time.perf_counter() - start
    start = time.perf_counter()
    calc.paste_into(document, "A3", codes)
    sheet.getCellRangeByName(f"B{len(codes) + 2}").getString()
    pasted = time.perf_counter() - start
    document.close(True)
    return opened, pasted


def convert(folder, suffix):
    """Seconds that soffice takes to open the ready workbook and save it again in its format, and
    the size of what it saves. (A workbook saved through the bridge and then closed takes this
    headless Calc down.)"""
    out = folder / "converted"
    start = time.perf_counter()
    libreoffice(out, suffix, BUILD / "spreadsheet" / f"checkdigit.{suffix}")
    return time.perf_counter() - start, (out / f"checkdigit.{suffix}").stat().st_size


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--codes", type=int, default=20000)
    args = parser.parse_args()
    codes = [code for code in random_codes(2 * args.codes) if code][: args.codes]
    with tempfile.TemporaryDirectory(prefix="checkdigit-workbook-bench-") as name:
        folder = Path(name)
        calc = Calc(folder)
        try:
            for suffix in ("ods", "xlsx"):
                runs = [run(calc, folder, suffix, codes) for _ in range(args.repeat)]
                conversions = [convert(folder, suffix) for _ in range(args.repeat)]
                opened, pasted = (statistics.median(run[i] for run in runs) for i in range(2))
                converted = statistics.median(seconds for seconds, _ in conversions)
                size = (BUILD / "spreadsheet" / f"checkdigit.{suffix}").stat().st_size
                print(
                    f"checkdigit.{suffix} ({size / 1e6:.2f} MB): opened in {opened:.1f} s, "
                    f"{len(codes)} codes pasted and answered in {pasted:.1f} s; opened and saved "
                    f"again in {converted:.1f} s ({conversions[-1][1] / 1e6:.1f} MB)"
                )
        finally:
            calc.close()


if __name__ == "__main__":
    main()
