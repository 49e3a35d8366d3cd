from typing import Iterable, List, Union, overload

from _typeshed import ReadableBuffer

__version__: str
__all__ = ["__version__", "append", "compute", "compute_many", "is_valid"]

def compute(code: Union[str, ReadableBuffer], /) -> str: ...
def is_valid(code_with_check: Union[str, ReadableBuffer], /) -> bool: ...
@overload
def append(code: str, /) -> str: ...

# A bytearray is a buffer too; tried before the buffer overload, this one keeps it a bytearray.
@overload
def append(code: bytearray, /) -> bytearray: ...  # type: ignore[misc]
@overload
def append(code: ReadableBuffer, /) -> bytes: ...
def compute_many(codes: Iterable[Union[str, ReadableBuffer]], /) -> List[str]: ...
