"""Tests of the installed pruefziffer package.

Run pytest from outside the source tree (as .ci/run does), so that `import pruefziffer` finds the
installed package and not the sources under python/.
"""

import array
import ast
import ctypes
import mmap
import pickle
import pydoc
import random
import re
import subprocess
import sys
import sysconfig
import textwrap
from concurrent.futures import ThreadPoolExecutor
from importlib import metadata
from pathlib import Path

import pytest

import pruefziffer
from pruefziffer import _pruefziffer


def read_cases():
    """The table of cases that the tests of every form share, as (code's bytes, check, note)."""
    table = Path(__file__).resolve().parents[2] / "tests" / "check_digit_cases.tsv"
    rows = [
        line.split(b"\t")
        for line in table.read_bytes().split(b"\n")
        if line and not line.startswith(b"#")
    ]
    return [
        (
            re.sub(rb"\\x([0-9A-Fa-f]{2})", lambda m: bytes.fromhex(m[1].decode()), code),
            check.decode(),
            note.decode(),
        )
        for code, check, note in rows[1:]
    ]


CASES = read_cases()


class StrSubclass(str):
    pass


class BytesSubclass(bytes):
    pass


def utf8(code):
    """The bytes of a str as the package reads them, lone surrogates included."""
    return code.encode("utf-8", "surrogatepass")


def text(code):
    """The str whose bytes, as the package reads a str, are code."""
    return code.decode("utf-8", "surrogatepass")


# The forms a code may take, each made from its bytes; a str only from bytes that one can have.
FORMS = {
    "str": text,
    "bytes": bytes,
    "bytearray": bytearray,
    "memoryview": memoryview,
    "array": lambda code: array.array("B", code),
    "str subclass": lambda code: StrSubclass(text(code)),
    "bytes subclass": BytesSubclass,
}
form_parameter = pytest.mark.parametrize("form", FORMS.values(), ids=FORMS.keys())


def has_text(code):
    try:
        text(code)
        return True
    except UnicodeDecodeError:
        return False


# Each case in each form that can hold its bytes.
case_in_each_form = pytest.mark.parametrize(
    "code, check, form",
    [
        pytest.param(code, check, form, id=f"{name}-{note}")
        for code, check, note in CASES
        for name, form in FORMS.items()
        if has_text(code) or not name.startswith("str")
    ],
)

# Characters outside ASCII, including those that Latin-1 holds in one byte, and a lone surrogate.
NON_ASCII = ["\x80", "é", "ÿ", "€", "😀", "\ud800", "\udfff"]

# "DE-12*ab" has an even length and the sum 19, so its copies have 19 times as many in all.
UNIT = "DE-12*ab"
COPIES = 1_000_003  # 8 MB, and the sum 19_000_057
LONG_CHECK = "7"


@case_in_each_form
def test_compute(code, check, form):
    assert pruefziffer.compute(form(code)) == check


@case_in_each_form
def test_is_valid_only_after_the_check_character(code, check, form):
    valid_endings = [
        end for end in "0123456789?" if pruefziffer.is_valid(form(code + end.encode()))
    ]
    assert valid_endings == ([] if check == "?" else [check])


@case_in_each_form
def test_append_keeps_the_type(code, check, form):
    made = form(code)
    appended = pruefziffer.append(made)
    if isinstance(made, str):
        expected_type = str
    elif isinstance(made, bytearray):
        expected_type = bytearray
    else:
        expected_type = bytes
    assert type(appended) is expected_type
    assert appended == expected_type(form(code + check.encode()))


@form_parameter
def test_empty_and_question_mark_are_never_valid(form):
    assert not pruefziffer.is_valid(form(b""))
    assert not pruefziffer.is_valid(form(b"?"))


@pytest.mark.parametrize("byte", range(256))
def test_each_byte_as_str_and_bytes(byte):
    expected = pruefziffer.compute(chr(byte)) if byte < 0x80 else "?"
    assert pruefziffer.compute(bytes([byte])) == expected
    assert pruefziffer.compute(chr(byte)) == expected
    assert pruefziffer.compute("12" + chr(byte)) == (
        "?" if expected == "?" else pruefziffer.compute(b"12" + bytes([byte]))
    )


@pytest.mark.parametrize("character", NON_ASCII, ids=ascii)
def test_non_ascii_str(character):
    for code in [character, "12" + character, character + "12"]:
        assert pruefziffer.compute(code) == "?"
        assert pruefziffer.append(code) == code + "?"
        assert not pruefziffer.is_valid(code)
        assert not pruefziffer.is_valid(code + "?")
    assert not pruefziffer.is_valid("12" + character + "4")
    assert pruefziffer.compute_many([character, "12"]) == ["?", "4"]


@form_parameter
def test_a_code_of_several_megabytes(form):
    code = (UNIT * COPIES).encode()
    assert pruefziffer.compute(form(code)) == LONG_CHECK
    assert pruefziffer.is_valid(form(code + LONG_CHECK.encode()))
    appended = code + LONG_CHECK.encode()
    assert pruefziffer.append(form(code)) in (appended, appended.decode())
    assert pruefziffer.compute(form(code + b" ")) == "?"
    assert pruefziffer.compute_many([form(code), form(code + b"+")]) == [LONG_CHECK, "?"]


@pytest.mark.large_memory
def test_a_code_longer_than_a_32_bit_length():
    copies = 2**28 + 1  # 2**31 + 8 bytes
    check = str(19 * copies % 10)
    code = bytearray(UNIT, "ascii") * copies
    assert pruefziffer.compute(code) == check
    code.append(ord(check))
    assert pruefziffer.is_valid(code)
    code[-2:] = b"+"
    assert pruefziffer.compute(code) == "?"


def test_long_codes_in_threads_at_once():
    codes = [UNIT * COPIES, bytearray(UNIT * COPIES, "ascii"), UNIT * COPIES + "?"] * 4
    with ThreadPoolExecutor(max_workers=4) as pool:
        checks = list(pool.map(pruefziffer.compute, codes))
    assert checks == [LONG_CHECK, LONG_CHECK, "?"] * 4


def random_codes(count, seed):
    """Codes of every form, mostly of accepted characters, some with one that is not."""
    rng = random.Random(seed)
    accepted = "0123456789*-abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    forms = list(FORMS.values())
    codes = []
    for _ in range(count):
        code = "".join(rng.choices(accepted, k=rng.randint(0, 30)))
        if rng.random() < 0.1:
            at = rng.randint(0, len(code))
            code = code[:at] + rng.choice(" +?/:@[`{\x00\x7f" + "".join(NON_ASCII)) + code[at:]
        codes.append(rng.choice(forms)(utf8(code)))
    return codes


def test_compute_many_matches_compute():
    codes = random_codes(5000, seed=12)
    expected = [pruefziffer.compute(code) for code in codes]
    assert pruefziffer.compute_many(codes) == expected
    assert pruefziffer.compute_many(tuple(codes)) == expected
    assert pruefziffer.compute_many(code for code in codes) == expected
    assert pruefziffer.compute_many([]) == []


ALL_FUNCTIONS = [
    pruefziffer.compute,
    pruefziffer.is_valid,
    pruefziffer.validate,
    pruefziffer.append,
    pruefziffer.first_unsupported,
]
function_parameter = pytest.mark.parametrize(
    "function", ALL_FUNCTIONS, ids=lambda function: function.__name__
)


WRONG_TYPES = [(12, "int"), (1.5, "float"), (["12"], "list"), (object(), "object")]


@case_in_each_form
def test_first_unsupported_points_where_the_check_turns(code, check, form):
    at = pruefziffer.first_unsupported(form(code))
    assert (at == len(code)) == (check != "?")
    assert pruefziffer.compute(code[:at]) != "?"


def test_first_unsupported_counts_characters_of_a_str():
    # The characters before the first unsupported one are ASCII, one byte each.
    assert pruefziffer.first_unsupported("AB\u00e9C") == 2
    assert pruefziffer.first_unsupported("AB\u00e9C".encode()) == 2
    assert pruefziffer.first_unsupported("") == 0


@case_in_each_form
def test_validate_returns_the_very_code_that_holds(code, check, form):
    for end in "0123456789?":
        code_with_check = form(code + end.encode())
        if pruefziffer.is_valid(code_with_check):
            assert pruefziffer.validate(code_with_check) is code_with_check
        else:
            with pytest.raises(pruefziffer.InvalidCode):
                pruefziffer.validate(code_with_check)


Empty, Unsupported, Wrong = (
    pruefziffer.EmptyCode,
    pruefziffer.UnsupportedCharacter,
    pruefziffer.WrongCheckCharacter,
)

# Codes that fail, the exception and attributes that say why, and its message. A str is read as
# characters and a bytes-like object as bytes, so a character outside ASCII is itself in a str
# and its first UTF-8 byte in bytes; the index is the same in both.
FAILURES = [
    ("", Empty, {}, "empty code"),
    (bytearray(), Empty, {}, "empty code"),
    ("DE-12*ab8", Wrong, {"expected": "9"}, "expected 9"),
    (b"DE-12*ab8", Wrong, {"expected": "9"}, "expected 9"),
    ("5", Wrong, {"expected": "0"}, "expected 0"),
    (
        "12 4",
        Unsupported,
        {"index": 2, "character": " "},
        "unsupported character ' ' (U+0020) at index 2",
    ),
    (b"12 4", Unsupported, {"index": 2, "character": 0x20}, "unsupported byte 0x20 at index 2"),
    # The last character counts too, '?' included.
    (
        "124 ",
        Unsupported,
        {"index": 3, "character": " "},
        "unsupported character ' ' (U+0020) at index 3",
    ),
    (
        "12?",
        Unsupported,
        {"index": 2, "character": "?"},
        "unsupported character '?' (U+003F) at index 2",
    ),
    (
        "AB\u00e9C",
        Unsupported,
        {"index": 2, "character": "\u00e9"},
        "unsupported character '\u00e9' (U+00E9) at index 2",
    ),
    (
        "AB\u00e9C".encode(),
        Unsupported,
        {"index": 2, "character": 0xC3},
        "unsupported byte 0xC3 at index 2",
    ),
    (
        "\U0001f6001",
        Unsupported,
        {"index": 0, "character": "\U0001f600"},
        "unsupported character '\U0001f600' (U+1F600) at index 0",
    ),
    (
        "12\ud800",
        Unsupported,
        {"index": 2, "character": "\ud800"},
        "unsupported character '\\ud800' (U+D800) at index 2",
    ),
    (
        memoryview(b"1\x0012"),
        Unsupported,
        {"index": 1, "character": 0},
        "unsupported byte 0x00 at index 1",
    ),
]


@pytest.mark.parametrize(
    "code, kind, parts, message",
    FAILURES,
    ids=[f"{type(case[0]).__name__} {case[3]}" for case in FAILURES],
)
def test_validate_says_why(code, kind, parts, message):
    with pytest.raises(kind) as raised:
        pruefziffer.validate(code)
    error = raised.value
    assert isinstance(error, pruefziffer.InvalidCode) and isinstance(error, ValueError)
    assert error.code is code
    assert {name: getattr(error, name) for name in parts} == parts
    assert str(error) == message
    if kind is Unsupported:
        assert error.index == pruefziffer.first_unsupported(code)
        assert error.character == code[error.index]
    # An exception raised in another process, a worker's, comes back pickled.
    if not isinstance(code, memoryview):
        copy = pickle.loads(pickle.dumps(error))
        assert (type(copy), copy.code, str(copy)) == (kind, code, message)
        assert {name: getattr(copy, name) for name in parts} == parts


def batch_reason(error):
    """The reason that checkdigit-batch --check gives for a line, from validate()'s exception for
    the same bytes."""
    if isinstance(error, pruefziffer.WrongCheckCharacter):
        return f"expected {error.expected}"
    if isinstance(error, pruefziffer.UnsupportedCharacter):
        byte = error.character if isinstance(error.character, int) else utf8(error.character)[0]
        return f"unsupported byte 0x{byte:02X} at column {error.index + 1}"
    assert isinstance(error, pruefziffer.EmptyCode)
    return "empty line"


def test_validate_fails_where_and_why_checkdigit_batch_does(batch):
    codes = [
        utf8(code) if isinstance(code, str) else bytes(code) for code in random_codes(3000, seed=37)
    ]
    # Each code with its check character, with another, and without.
    rng = random.Random(37)
    lines = [
        code + rng.choice([pruefziffer.compute(code).encode(), b"", b"0", b"7"]) for code in codes
    ] + [code for code, _, _ in CASES if b"\n" not in code]
    run = batch.run("-c", codes=lines)
    reported = {}
    for report in run.stdout.decode("ascii").splitlines():
        number, reason = re.fullmatch(r"-:(\d+): .*: (.*)", report).groups()
        reported[int(number) - 1] = reason
    assert run.returncode == (1 if reported else 0)
    for form in (bytes, text):
        found = {}
        for number, line in enumerate(lines):
            try:
                code = form(line)
            except UnicodeDecodeError:
                continue
            try:
                pruefziffer.validate(code)
            except pruefziffer.InvalidCode as error:
                found[number] = batch_reason(error)
        assert found == {number: reported[number] for number in found}
        assert set(found) == {
            number for number in reported if has_text(lines[number]) or form is bytes
        }


@function_parameter
@pytest.mark.parametrize("value, type_name", WRONG_TYPES)
def test_wrong_type_names_the_type(function, value, type_name):
    message = (
        rf"{function.__name__}\(\) argument must be str or a bytes-like object, not '{type_name}'"
    )
    with pytest.raises(TypeError, match=message):
        function(value)


@pytest.mark.parametrize("value, type_name", WRONG_TYPES)
def test_compute_many_names_the_wrong_item(value, type_name):
    with pytest.raises(TypeError, match=rf"compute_many\(\) item 2 .* not '{type_name}'"):
        pruefziffer.compute_many(["12", b"12", value])


def test_compute_many_needs_an_iterable_that_works():
    with pytest.raises(TypeError, match="'int' object is not iterable"):
        pruefziffer.compute_many(12)

    def failing_codes():
        yield "12"
        raise ValueError("no more codes")

    with pytest.raises(ValueError, match="no more codes"):
        pruefziffer.compute_many(failing_codes())


# Buffers whose items are bytes, whatever their byte order or signedness, with the code they hold.
BYTE_BUFFERS = {
    "array b": array.array("b", b"DE-12*ab"),
    "memoryview c": memoryview(b"DE-12*ab").cast("c"),
    "ctypes char": (ctypes.c_char * 8).from_buffer_copy(b"DE-12*ab"),
    "ctypes ubyte": (ctypes.c_ubyte * 8).from_buffer_copy(b"DE-12*ab"),
    "two rows": memoryview(b"DE-12*ab").cast("B", (2, 4)),
}


@pytest.mark.parametrize("code", BYTE_BUFFERS.values(), ids=BYTE_BUFFERS.keys())
def test_a_buffer_of_bytes_is_a_code(code):
    assert pruefziffer.compute(code) == "9"
    assert pruefziffer.compute_many([code]) == ["9"]


def mapped(content):
    """An anonymous memory map that holds content."""
    mapping = mmap.mmap(-1, len(content))
    mapping.write(content)
    return mapping


# Each kind of object that compute() takes as one code.
ONE_CODE = {
    **{name: form(b"DE-12*ab") for name, form in FORMS.items()},
    "mmap": mapped(b"DE-12*ab"),
    **BYTE_BUFFERS,
}


@pytest.mark.parametrize("code", ONE_CODE.values(), ids=ONE_CODE.keys())
def test_compute_many_refuses_one_code(code):
    assert pruefziffer.compute(code) == "9"
    message = (
        r"^compute_many\(\) argument must be an iterable of codes, not one code "
        rf"\('{type(code).__name__}'\): use compute\(\) for one$"
    )
    with pytest.raises(TypeError, match=message):
        pruefziffer.compute_many(code)


def test_compute_many_takes_apart_a_buffer_that_is_no_code():
    # compute() refuses a buffer of ints, so compute_many() reads it as what it holds.
    with pytest.raises(TypeError, match=r"^compute_many\(\) item 0 .* not 'int'$"):
        pruefziffer.compute_many(array.array("i", [0x31, 0x32]))


# Buffers that have bytes but do not hold a code's bytes: wider items, or items not in one piece.
NO_CODE_BUFFERS = [
    (array.array("i", [0x31, 0x32]), r"not 'array' with items of format 'i'"),
    (array.array("H", [0x31]), r"not 'array' with items of format 'H'"),
    (array.array("d", [1.0]), r"not 'array' with items of format 'd'"),
    (memoryview(b"1234").cast("I"), r"not 'memoryview' with items of format 'I'"),
    ((ctypes.c_int * 2)(), r"not 'c_int_Array_2' with items of format '<i'"),
    (
        memoryview(b"1234")[::2],
        r"must be str or a contiguous bytes-like object, not a " r"non-contiguous 'memoryview'",
    ),
]


@function_parameter
@pytest.mark.parametrize("code, message", NO_CODE_BUFFERS)
def test_a_buffer_of_other_items_is_refused(function, code, message):
    with pytest.raises(TypeError, match=rf"^{function.__name__}\(\) argument .*{message}"):
        function(code)
    with pytest.raises(TypeError, match=rf"^compute_many\(\) item 1 .*{message}"):
        pruefziffer.compute_many(["12", code])


class NAType:
    """A stand-in for pandas' missing value, pandas.NA, which a column of pandas' own string type
    holds where a cell is empty: the package knows it by its type's module and name, as it does
    not import pandas."""


NAType.__module__ = "pandas._libs.missing"

MISSING = [(None, "None"), (float("nan"), "NaN"), (-float("nan"), "NaN"), (NAType(), "pandas.NA")]
try:
    import pandas
except ImportError:
    pass
else:
    MISSING.append((pandas.NA, "pandas.NA"))


@function_parameter
@pytest.mark.parametrize("value, shown", MISSING)
def test_a_missing_value_is_named_missing(function, value, shown):
    message = rf"^{function.__name__}\(\) argument is missing \({shown}\): a code must be str"
    with pytest.raises(TypeError, match=message):
        function(value)


@pytest.mark.parametrize("value, shown", MISSING)
def test_compute_many_gives_the_index_of_a_missing_value(value, shown):
    # A column read from a CSV file has NaN where a cell is empty.
    with pytest.raises(TypeError, match=rf"^compute_many\(\) item 2 is missing \({shown}\)"):
        pruefziffer.compute_many(["0042", "12", value, "5"])


# Types whose __name__, as a metaclass makes it, is no str or cannot be read; run in a child
# process, since a mistake here may abort the interpreter.
ODD_NAMES = {
    "an int": "12345",
    "a long bytearray": "bytearray(100_000)",
    "an exception": "(_ for _ in ()).throw(ValueError('no name'))",
}


@pytest.mark.parametrize("name", ODD_NAMES.values(), ids=ODD_NAMES.keys())
def test_a_type_is_named_by_its_own_name(name):
    script = textwrap.dedent(
        f"""
        import pruefziffer

        class Meta(type):
            @property
            def __name__(cls):
                return {name}

        class Odd(metaclass=Meta):
            pass

        for call in (lambda: pruefziffer.compute(Odd()), lambda: pruefziffer.compute_many([Odd()])):
            try:
                call()
            except TypeError as error:
                print(error)
        """
    )
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert (run.returncode, run.stderr) == (0, "")
    assert run.stdout == (
        "compute() argument must be str or a bytes-like object, not 'Odd'\n"
        "compute_many() item 0 must be str or a bytes-like object, not 'Odd'\n"
    )


PY_MOD_GIL, PY_MOD_GIL_NOT_USED = 4, 1  # the slot's number and value, as CPython 3.13 has them


def module_slots(module):
    """The slots of an extension module's definition, as {number: value}, read through ctypes:
    the definition starts with an object's header and three pointers, then m_name, m_doc, m_size
    and m_methods, then m_slots, a run of (int, void *) that ends at slot 0."""
    get_def = ctypes.pythonapi.PyModule_GetDef
    get_def.argtypes, get_def.restype = [ctypes.py_object], ctypes.c_void_p
    pointer = ctypes.sizeof(ctypes.c_void_p)
    m_slots = get_def(module) + object.__basicsize__ + 7 * pointer

    class Slot(ctypes.Structure):
        _fields_ = [("slot", ctypes.c_int), ("value", ctypes.c_void_p)]

    slots, at = {}, ctypes.c_void_p.from_address(m_slots).value
    while (slot := Slot.from_address(at)).slot != 0:
        slots[slot.slot] = slot.value
        at += ctypes.sizeof(Slot)
    return slots


@pytest.mark.skipif(
    sys.version_info < (3, 13) or ".abi3." in Path(_pruefziffer.__file__).name,
    reason="Py_mod_gil is in CPython's own API from 3.13 on (which a free-threaded "
    "CPython builds the module with), not in the 3.11 limited API",
)
def test_the_module_needs_no_gil():
    assert module_slots(_pruefziffer).get(PY_MOD_GIL) == PY_MOD_GIL_NOT_USED
    if sysconfig.get_config_var("Py_GIL_DISABLED"):
        # Imported, a module without the slot turns the GIL back on, with a warning.
        script = "import sys, pruefziffer; print(sys._is_gil_enabled())"
        run = subprocess.run(
            [sys.executable, "-W", "error", "-c", script], capture_output=True, text=True
        )
        assert (run.returncode, run.stdout, run.stderr) == (0, "False\n", "")


def test_version_is_the_headers():
    assert metadata.version("pruefziffer") == pruefziffer.__version__


def test_help_shows_each_function_with_its_signature():
    text = pydoc.render_doc(pruefziffer, renderer=pydoc.plaintext)
    for signature in [
        "compute(code, /)",
        "is_valid(code_with_check, /)",
        "append(code, /)",
        "first_unsupported(code, /)",
        "compute_many(codes, /)",
        "validate(code_with_check, /)",
    ]:
        assert signature in text


def test_the_stub_declares_the_public_names():
    package = Path(pruefziffer.__file__).parent
    assert (package / "py.typed").is_file()
    stub = ast.parse((package / "__init__.pyi").read_text())
    definitions = (ast.FunctionDef, ast.ClassDef)
    declared = {node.name for node in stub.body if isinstance(node, definitions)}
    declared |= {node.target.id for node in stub.body if isinstance(node, ast.AnnAssign)}
    assert declared == set(pruefziffer.__all__)
