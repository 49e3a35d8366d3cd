from typing import Iterable, List, TypeVar, Union, overload

from _typeshed import ReadableBuffer

__version__: str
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

_Code = TypeVar("_Code", bound=Union[str, ReadableBuffer])

def compute(code: Union[str, ReadableBuffer], /) -> str: ...
def is_valid(code_with_check: Union[str, ReadableBuffer], /) -> bool: ...
def validate(code_with_check: _Code, /) -> _Code: ...
def first_unsupported(code: Union[str, ReadableBuffer], /) -> int: ...
@overload
def append(code: str, /) -> str: ...

# A bytearray is a buffer too; tried before the buffer overload, this one keeps it a bytearray.
@overload
def append(code: bytearray, /) -> bytearray: ...  # type: ignore[misc]
@overload
def append(code: ReadableBuffer, /) -> bytes: ...
def compute_many(codes: Iterable[Union[str, ReadableBuffer]], /) -> List[str]: ...

class InvalidCode(ValueError):
    code: Union[str, ReadableBuffer]

class EmptyCode(InvalidCode):
    def __init__(self, code: Union[str, ReadableBuffer]) -> None: ...

class UnsupportedCharacter(InvalidCode):
    index: int
    # code[index]: a str's character, or a bytes-like object's byte
    character: Union[str, int]
    def __init__(
        self, code: Union[str, ReadableBuffer], index: int, character: Union[str, int]
    ) -> None: ...

class WrongCheckCharacter(InvalidCode):
    expected: str
    def __init__(self, code: Union[str, ReadableBuffer], expected: str) -> None: ...
