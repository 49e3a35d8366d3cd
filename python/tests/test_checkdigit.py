"""Tests of the installed checkdigit package.

Run pytest from outside the source tree (as .ci/run does), so that `import checkdigit` finds the
installed package and not the sources under python/.
"""

import array
import ast
import pydoc
import random
import re
from concurrent.futures import ThreadPoolExecutor
from importlib import metadata
from pathlib import Path

import pytest

import checkdigit

# Each code with its check character.
CASES = [
    ("", "0"),
    ("0", "0"),
    ("-", "0"),
    ("*", "0"),
    ("-*0", "0"),
    ("1", "2"),
    ("5", "1"),
    ("9", "9"),
    ("09", "9"),
    ("-5", "5"),
    ("12", "4"),
    ("12345", "5"),
    ("A", "5"),
    ("a", "5"),
    ("Z", "4"),
    ("z", "4"),
    ("d", "0"),
    ("HELLO", "6"),
    ("hello", "6"),
    ("0123456789", "7"),
    ("79927398713", "2"),
    ("4111111111111111", "0"),
    ("DE-12*ab", "9"),
    ("1 2", "?"),
    ("12+", "?"),
    ("x?1", "?"),
    ("\x00", "?"),
    ("1\x002", "?"),
    ("12\x00", "?"),
]


class StrSubclass(str):
    pass


class BytesSubclass(bytes):
    pass


def utf8(code):
    """The bytes of a str as the package reads them, lone surrogates included."""
    return code.encode("utf-8", "surrogatepass")


# The forms a code may take, each made from a str.
FORMS = {
    "str": lambda code: code,
    "bytes": utf8,
    "bytearray": lambda code: bytearray(utf8(code)),
    "memoryview": lambda code: memoryview(utf8(code)),
    "array": lambda code: array.array("B", utf8(code)),
    "str subclass": lambda code: StrSubclass(code),
    "bytes subclass": lambda code: BytesSubclass(utf8(code)),
}
form_parameter = pytest.mark.parametrize("form", FORMS.values(), ids=FORMS.keys())

# Characters outside ASCII, including those that Latin-1 holds in one byte, and a lone surrogate.
NON_ASCII = ["\x80", "é", "ÿ", "€", "😀", "\ud800", "\udfff"]

# "DE-12*ab" has an even length and the sum 19, so its copies have 19 times as many in all.
UNIT = "DE-12*ab"
COPIES = 1_000_003  # 8 MB, and the sum 19_000_057
LONG_CHECK = "7"


@form_parameter
@pytest.mark.parametrize("code, check", CASES)
def test_compute(code, check, form):
    assert checkdigit.compute(form(code)) == check


@form_parameter
@pytest.mark.parametrize("code, check", CASES)
def test_is_valid_only_after_the_check_character(code, check, form):
    valid_endings = [end for end in "0123456789?" if checkdigit.is_valid(form(code + end))]
    assert valid_endings == ([] if check == "?" else [check])


@form_parameter
@pytest.mark.parametrize("code, check", CASES)
def test_append_keeps_the_type(code, check, form):
    made = form(code)
    appended = checkdigit.append(made)
    if isinstance(made, str):
        expected_type = str
    elif isinstance(made, bytearray):
        expected_type = bytearray
    else:
        expected_type = bytes
    assert type(appended) is expected_type
    assert appended == expected_type(form(code + check))


@form_parameter
def test_empty_and_question_mark_are_never_valid(form):
    assert not checkdigit.is_valid(form(""))
    assert not checkdigit.is_valid(form("?"))


@pytest.mark.parametrize("byte", range(256))
def test_each_byte_as_str_and_bytes(byte):
    expected = checkdigit.compute(chr(byte)) if byte < 0x80 else "?"
    assert checkdigit.compute(bytes([byte])) == expected
    assert checkdigit.compute(chr(byte)) == expected
    assert checkdigit.compute("12" + chr(byte)) == (
        "?" if expected == "?" else checkdigit.compute(b"12" + bytes([byte]))
    )


@pytest.mark.parametrize("character", NON_ASCII, ids=ascii)
def test_non_ascii_str(character):
    for code in [character, "12" + character, character + "12"]:
        assert checkdigit.compute(code) == "?"
        assert checkdigit.append(code) == code + "?"
        assert not checkdigit.is_valid(code)
        assert not checkdigit.is_valid(code + "?")
    assert not checkdigit.is_valid("12" + character + "4")
    assert checkdigit.compute_many([character, "12"]) == ["?", "4"]


@form_parameter
def test_a_code_of_several_megabytes(form):
    code = UNIT * COPIES
    assert checkdigit.compute(form(code)) == LONG_CHECK
    assert checkdigit.is_valid(form(code + LONG_CHECK))
    appended = code + LONG_CHECK
    assert checkdigit.append(form(code)) in (appended, appended.encode())
    assert checkdigit.compute(form(code + " ")) == "?"
    assert checkdigit.compute_many([form(code), form(code + "+")]) == [LONG_CHECK, "?"]


@pytest.mark.large_memory
def test_a_code_longer_than_a_32_bit_length():
    copies = 2**28 + 1  # 2**31 + 8 bytes
    check = str(19 * copies % 10)
    code = bytearray(UNIT, "ascii") * copies
    assert checkdigit.compute(code) == check
    code.append(ord(check))
    assert checkdigit.is_valid(code)
    code[-2:] = b"+"
    assert checkdigit.compute(code) == "?"


def test_long_codes_in_threads_at_once():
    codes = [UNIT * COPIES, bytearray(UNIT * COPIES, "ascii"), UNIT * COPIES + "?"] * 4
    with ThreadPoolExecutor(max_workers=4) as pool:
        checks = list(pool.map(checkdigit.compute, codes))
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
        codes.append(rng.choice(forms)(code))
    return codes


def test_compute_many_matches_compute():
    codes = random_codes(5000, seed=12)
    expected = [checkdigit.compute(code) for code in codes]
    assert checkdigit.compute_many(codes) == expected
    assert checkdigit.compute_many(tuple(codes)) == expected
    assert checkdigit.compute_many(code for code in codes) == expected
    assert checkdigit.compute_many([]) == []


WRONG_TYPES = [(12, "int"), (None, "NoneType"), (1.5, "float"), (["12"], "list")]


@pytest.mark.parametrize("code, check", CASES)
def test_first_unsupported_points_where_the_check_turns(code, check, form):
    at = checkdigit.first_unsupported(form(code))
    assert (at == len(code)) == (check != "?")
    assert checkdigit.compute(code[:at]) != "?"


def test_first_unsupported_counts_characters_of_a_str():
    # The characters before the first unsupported one are ASCII, one byte each.
    assert checkdigit.first_unsupported("AB\u00e9C") == 2
    assert checkdigit.first_unsupported("AB\u00e9C".encode()) == 2
    assert checkdigit.first_unsupported("") == 0


@pytest.mark.parametrize(
    "function",
    [checkdigit.compute, checkdigit.is_valid, checkdigit.append, checkdigit.first_unsupported],
)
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
        checkdigit.compute_many(["12", b"12", value])


def test_compute_many_needs_an_iterable_that_works():
    with pytest.raises(TypeError, match="'int' object is not iterable"):
        checkdigit.compute_many(12)

    def failing_codes():
        yield "12"
        raise ValueError("no more codes")

    with pytest.raises(ValueError, match="no more codes"):
        checkdigit.compute_many(failing_codes())


def test_a_strided_memoryview_is_refused():
    with pytest.raises(BufferError):
        checkdigit.compute(memoryview(b"1234")[::2])


def test_version_is_the_headers():
    header = Path(__file__).resolve().parents[2] / "include" / "check_digit.h"
    stated = re.search(r'#define CHECK_DIGIT_VERSION_STRING "([^"]+)"', header.read_text())
    assert checkdigit.__version__ == stated.group(1)
    assert metadata.version("checkdigit") == stated.group(1)


def test_help_shows_each_function_with_its_signature():
    text = pydoc.render_doc(checkdigit, renderer=pydoc.plaintext)
    for signature in [
        "compute(code, /)",
        "is_valid(code_with_check, /)",
        "append(code, /)",
        "first_unsupported(code, /)",
        "compute_many(codes, /)",
    ]:
        assert signature in text


def test_the_stub_declares_the_public_names():
    package = Path(checkdigit.__file__).parent
    assert (package / "py.typed").is_file()
    stub = ast.parse((package / "__init__.pyi").read_text())
    declared = {node.name for node in stub.body if isinstance(node, ast.FunctionDef)}
    declared |= {node.target.id for node in stub.body if isinstance(node, ast.AnnAssign)}
    assert declared == set(checkdigit.__all__)
