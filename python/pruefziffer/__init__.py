"""The check character of a code string.

A code may hold the digits, the ASCII letters of either case and the separators '*' and '-'.
Each character has a value from 0 to 9; counting from the leftmost character, the values are
weighted 2, 1, 2, 1, ... (a doubled value above 9 loses 9), and the check character is the last
digit of the sum, or '?' when the code holds any other character. The functions call the
checkdigit C library.
"""

from pruefziffer._pruefziffer import (
    __version__,
    append,
    compute,
    compute_many,
    first_unsupported,
    is_valid,
)

__all__ = ["__version__", "append", "compute", "compute_many", "first_unsupported", "is_valid"]
