"""The check character of a code string.

A code may hold the digits, the ASCII letters of either case and the separators '*' and '-'.
Counting from the leftmost character, the character values are weighted 2, 1, 2, 1, ...; the
check character is the last digit of the weighted sum, or '?' when the code holds any other
character. The functions call the checkdigit C library.
"""

from checkdigit._checkdigit import __version__, append, compute, compute_many, is_valid

__all__ = ["__version__", "append", "compute", "compute_many", "is_valid"]
