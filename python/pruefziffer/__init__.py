"""The check character of a code string.

A code may hold the digits, the ASCII letters of either case and the separators '*' and '-'.
Each character has a value from 0 to 9; counting from the leftmost character, the values are
weighted 2, 1, 2, 1, ... (a doubled value above 9 loses 9), and the check character is the last
digit of the sum, or '?' when the code holds any other character. The functions call the
checkdigit C library.
"""

from pruefziffer._pruefziffer import (
    __version__,
    _failure,
    append,
    compute,
    compute_many,
    first_unsupported,
    is_valid,
)

__all__ = [
    "__version__",
    "append",
    "compute",
    "compute_many",
    "first_unsupported",
    "is_valid",
    "validate",
    "InvalidCode",
    "EmptyCode",
    "UnsupportedCharacter",
    "WrongCheckCharacter",
]


class InvalidCode(ValueError):
    """A code that does not end in its check character, as validate() finds it; raised as one of
    its subclasses, which says why. code is the code as it was given.

    The constructor's arguments are the attributes, in order, so that the exception pickles (to
    come back from another process, as from a worker of a cluster)."""

    def __init__(self, code, *parts):
        super().__init__(code, *parts)
        self.code = code


class EmptyCode(InvalidCode):
    """The code is empty: it has no check character."""

    def __init__(self, code):
        super().__init__(code)

    def __str__(self):
        return "empty code"


class UnsupportedCharacter(InvalidCode):
    """The code holds a character that no code may hold, the last character included. index is
    the first one's index, as first_unsupported() gives it, and character is code[index]: a str
    of one character for a str, the byte as an int for a bytes-like object."""

    def __init__(self, code, index, character):
        super().__init__(code, index, character)
        self.index = index
        self.character = character

    def __str__(self):
        if isinstance(self.character, str):
            shown = f"character {self.character!r} (U+{ord(self.character):04X})"
        else:
            shown = f"byte 0x{self.character:02X}"
        return f"unsupported {shown} at index {self.index}"


class WrongCheckCharacter(InvalidCode):
    """Every character is one that a code may hold, but the last is not expected, the check
    character of the characters before it."""

    def __init__(self, code, expected):
        super().__init__(code, expected)
        self.expected = expected

    def __str__(self):
        return f"expected {self.expected}"


_FAILURES = {
    "empty": EmptyCode,
    "unsupported": UnsupportedCharacter,
    "expected": WrongCheckCharacter,
}


def validate(code_with_check, /):
    """Return code_with_check when its last character is the check character of the characters
    before it, as is_valid() tells; otherwise raise the InvalidCode that says why, for the same
    reasons as checkdigit-batch --check: EmptyCode, UnsupportedCharacter (with its index and
    character) or WrongCheckCharacter (with the expected check character).

    code_with_check is a str or a bytes-like object, as for compute()."""
    failure = _failure(code_with_check)
    if failure is None:
        return code_with_check
    reason, *parts = failure
    raise _FAILURES[reason](code_with_check, *parts)
