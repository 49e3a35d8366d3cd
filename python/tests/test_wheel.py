"""The installed extension module keeps what its wheel's tag promises.

A manylinux_X_Y tag says that the module runs with glibc X.Y or newer and needs no library beyond
glibc's own. The test reads the module's dynamic section and the versions of the symbols it takes
from other libraries (readelf, of binutils) and fails if the tag promises more than that.
"""

import platform
import re
import shutil
import subprocess
import sys
from importlib import metadata
from pathlib import Path

import pytest

import pruefziffer._pruefziffer

pytestmark = pytest.mark.skipif(sys.platform != "linux", reason="the tags of ELF files only")

# The libraries of glibc that every manylinux platform has; the C++ runtime is not among them.
GLIBC_LIBRARIES = {"libc.so.6", "libm.so.6", "libpthread.so.0", "libdl.so.2", "librt.so.1"}

MODULE = Path(pruefziffer._pruefziffer.__file__)


def readelf(*options):
    if shutil.which("readelf") is None:
        pytest.fail("readelf (binutils) is needed to read the module")
    return subprocess.run(
        ["readelf", "--wide", *options, str(MODULE)], capture_output=True, text=True, check=True
    ).stdout


def wheel_platform():
    """The platform part of the installed wheel's tag, such as manylinux_2_17_x86_64."""
    wheel = metadata.distribution("pruefziffer").read_text("WHEEL")
    tags = re.findall(r"^Tag: [^-]+-[^-]+-(.+)$", wheel, re.MULTILINE)
    assert len(set(tags)) == 1, wheel
    return tags[0]


def needed_versions():
    """The versions that the module's symbols need, as (library, name) pairs."""
    needs = readelf("--version-info").split("Version needs section", 1)
    assert len(needs) == 2, "the module takes no versioned symbol from any library"
    pairs, library = [], None
    for line in needs[1].splitlines():
        if match := re.search(r"File: (\S+)", line):
            library = match.group(1)
        elif match := re.search(r"Name: (\S+)", line):
            pairs.append((library, match.group(1)))
    return pairs


@pytest.mark.skipif(
    platform.machine() != "x86_64" or platform.libc_ver()[0] != "glibc",
    reason="the tag of x86-64 Linux with glibc",
)
def test_the_wheel_is_for_any_x86_64_linux_with_glibc_2_17():
    assert wheel_platform() == "manylinux_2_17_x86_64"


def test_the_module_needs_only_glibc_and_its_tags_version():
    match = re.fullmatch(r"manylinux_(\d+)_(\d+)_\w+", wheel_platform())
    if match is None:
        pytest.skip(f"the tag {wheel_platform()} promises nothing about the C library")
    promised = (int(match.group(1)), int(match.group(2)))

    needed = set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", readelf("--dynamic")))
    assert needed <= GLIBC_LIBRARIES, f"needs {sorted(needed - GLIBC_LIBRARIES)}"
    assert "RPATH" not in readelf("--dynamic") and "RUNPATH" not in readelf("--dynamic")

    versions = needed_versions()
    for library, name in versions:
        assert library in GLIBC_LIBRARIES and name.startswith("GLIBC_"), (library, name)
    newest = max(tuple(int(part) for part in name[6:].split(".")) for _, name in versions)
    assert newest <= promised, f"needs GLIBC_{'.'.join(map(str, newest))}"


def test_the_module_is_stripped():
    sections = set(re.findall(r"\]\s+(\.\S+)", readelf("--section-headers")))
    assert ".symtab" not in sections
    assert not any(section.startswith(".debug") for section in sections), sections
