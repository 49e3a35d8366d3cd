"""checkdigit-batch, whose answers the package's must equal: the dev build's, or the one that
CHECKDIGIT_BATCH names (cmake --preset dev && cmake --build --preset dev --target
checkdigit-batch makes it)."""

import os
import subprocess
from pathlib import Path

import pytest

REPOSITORY = Path(__file__).resolve().parents[2]
BATCH = Path(os.environ.get("CHECKDIGIT_BATCH", REPOSITORY / "build" / "dev" / "checkdigit-batch"))


class Batch:
    """Runs checkdigit-batch over codes, each code one line."""

    def __init__(self, path):
        self.path = path

    def run(self, *options, codes):
        """The finished run over the codes (a list of bytes), each read whole: none holds a line
        feed or ends in a carriage return, and the first starts with no byte order mark."""
        assert not any(b"\n" in code or code.endswith(b"\r") for code in codes)
        assert not codes or not codes[0].startswith(b"\xef\xbb\xbf")
        lines = b"".join(code + b"\n" for code in codes)
        return subprocess.run([str(self.path), *options], input=lines, capture_output=True)

    def checks(self, codes):
        """The check character of each code."""
        run = self.run(codes=codes)
        assert (run.returncode, run.stderr) == (0, b"")
        return run.stdout.decode("ascii").splitlines()


@pytest.fixture(scope="session")
def batch():
    if not BATCH.is_file():
        pytest.fail(f"{BATCH} is missing: build it, or name another with CHECKDIGIT_BATCH")
    return Batch(BATCH)
