"""The extension module of the Python package, built from the library's own source."""

import re
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext


def header_version():
    """The project's version, which include/check_digit.h states."""
    header = (Path(__file__).parent / "include" / "check_digit.h").read_text(encoding="utf-8")
    return re.search(r'#define CHECK_DIGIT_VERSION_STRING "([^"]+)"', header).group(1)


# The limited API has the buffer protocol and a str's UTF-8 form without a copy from 3.11 on, so
# there one abi3 wheel serves every later CPython. Older Pythons, and the builds that have no
# limited API (PyPy, free-threaded CPython), compile the same source against their own API.
USE_LIMITED_API = (
    sys.implementation.name == "cpython"
    and sys.version_info >= (3, 11)
    and not sysconfig.get_config_var("Py_GIL_DISABLED")
)


class BuildCxx17(build_ext):
    """Compiles as C++17, which the library's header needs, with each compiler's own flag."""

    def build_extensions(self):
        if self.compiler.compiler_type == "msvc":
            flags = ["/std:c++17"]
        else:
            # Hidden visibility keeps the library's C functions out of the module's exports.
            flags = ["-std=c++17", "-fvisibility=hidden"]
        for extension in self.extensions:
            extension.extra_compile_args += flags
        super().build_extensions()


setup(
    version=header_version(),
    ext_modules=[
        Extension(
            "checkdigit._checkdigit",
            sources=["python/_checkdigit.cpp", "src/check_digit.cpp"],
            include_dirs=["include"],
            depends=["include/check_digit.h"],
            language="c++",
            define_macros=[("Py_LIMITED_API", "0x030B0000")] if USE_LIMITED_API else [],
            py_limited_api=USE_LIMITED_API,
        )
    ],
    cmdclass={"build_ext": BuildCxx17},
    options={"bdist_wheel": {"py_limited_api": "cp311"}} if USE_LIMITED_API else {},
)
