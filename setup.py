"""The extension module of the Python package, built from the library's own source."""

import platform
import re
import sys
import sysconfig
from pathlib import Path

import setuptools
from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext


def has_bdist_wheel():
    """Whether setuptools can build a wheel: from 70.1 on by itself, before with wheel's help."""
    for module in ("setuptools.command.bdist_wheel", "wheel.bdist_wheel"):
        try:
            __import__(module)
            return True
        except ImportError:
            pass
    return False


def header_version():
    """The project's version, from the three numbers that include/check_digit.h states."""
    header = (Path(__file__).parent / "include" / "check_digit.h").read_text(encoding="utf-8")
    stated = re.findall(r"^#define CHECK_DIGIT_VERSION_(MAJOR|MINOR|PATCH) (\d+)$", header, re.M)
    numbers = dict(stated)
    return "{MAJOR}.{MINOR}.{PATCH}".format(**numbers)


# The limited API has the buffer protocol, a str's UTF-8 form without a copy and a type's own name
# from 3.11 on, so one abi3 wheel serves every later CPython. A free-threaded CPython, which has
# no limited API, compiles the same source against its own API.
USE_LIMITED_API = not sysconfig.get_config_var("Py_GIL_DISABLED")

# The platform tag that a wheel built here can keep: on x86-64 Linux with glibc, the module needs
# no more than glibc 2.17 and no C++ runtime (python/tests/test_wheel.py reads the built file and
# fails if that stops being true). Elsewhere the wheel keeps the build's own platform.
PORTABLE_PLATFORM = (
    "manylinux_2_17_x86_64"
    if sys.platform == "linux"
    and platform.machine() == "x86_64"
    and platform.libc_ver()[0] == "glibc"
    else None
)


class BuildCxx17(build_ext):
    """Compiles as C++17, which the library's header needs, with each compiler's own flag."""

    def build_extensions(self):
        compile_flags, link_flags = ["/std:c++17"], []
        if self.compiler.compiler_type != "msvc":
            # Hidden visibility keeps the library's C functions out of the module's exports.
            # Without exceptions and run-time type information the code needs nothing from the
            # C++ runtime, so --as-needed leaves libstdc++ and libgcc_s out of its dependencies;
            # -s strips it.
            compile_flags = ["-std=c++17", "-fvisibility=hidden", "-fno-exceptions", "-fno-rtti"]
            link_flags = ["-Wl,--as-needed", "-s"] if sys.platform == "linux" else []
        # A Python that links its modules with a run path of its own (pyenv's does) would write
        # a path of the building machine into the module, which needs no library from there.
        for linker in ("linker_so", "linker_so_cxx"):
            command = getattr(self.compiler, linker, None)
            if command is not None:
                kept = [argument for argument in command if not argument.startswith("-Wl,-rpath")]
                setattr(self.compiler, linker, kept)
        for extension in self.extensions:
            extension.extra_compile_args += compile_flags
            extension.extra_link_args += link_flags
        super().build_extensions()


# Without it setuptools says only "invalid command 'bdist_wheel'" (dist_info, which pip runs
# first, needs it too).
if {"bdist_wheel", "dist_info"} & set(sys.argv) and not has_bdist_wheel():
    sys.exit(
        f"error: building a wheel with setuptools {setuptools.__version__} needs the package "
        "wheel: install it into this Python (python3 -m pip install wheel; on Debian, "
        "apt-get install python3-wheel), or setuptools 70.1 or later"
    )

wheel_options = {"py_limited_api": "cp311"} if USE_LIMITED_API else {}
if PORTABLE_PLATFORM is not None:
    wheel_options["plat_name"] = PORTABLE_PLATFORM

setup(
    version=header_version(),
    ext_modules=[
        Extension(
            "pruefziffer._pruefziffer",
            sources=["python/_pruefziffer.cpp", "src/check_digit.cpp"],
            include_dirs=["include", "src/lines"],
            depends=["include/check_digit.h", "src/lines/line_failure.h"],
            language="c++",
            define_macros=[("Py_LIMITED_API", "0x030B0000")] if USE_LIMITED_API else [],
            py_limited_api=USE_LIMITED_API,
        )
    ],
    cmdclass={"build_ext": BuildCxx17},
    options={"bdist_wheel": wheel_options},
)
