# Types of the klv package (the extension klv._klv is private).
import os
import pathlib
from typing import Iterable, Iterator, Optional, Union

from ._errors import (ConversionError as ConversionError, Error as Error, FileError as FileError,
                      InputChangedError as InputChangedError, InputNotFoundError as InputNotFoundError,
                      NotSupportedError as NotSupportedError, OutOfMemoryError as OutOfMemoryError,
                      OutputExistsError as OutputExistsError, PermissionDeniedError as PermissionDeniedError,
                      VerifyError as VerifyError)
from ._results import FileResult as FileResult

__version__: str

PathArg = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

def convert(data: Union[bytes, bytearray, memoryview]) -> bytes: ...
def convert_file(src: PathArg, dst: Optional[PathArg] = ..., *, overwrite: bool = ..., verify: bool = ...,
                 keep_mtime: bool = ...) -> pathlib.Path: ...
def convert_files(sources: Union[PathArg, Iterable[PathArg]], output: Optional[PathArg] = ..., *,
                  recursive: bool = ..., jobs: Optional[int] = ..., overwrite: bool = ..., verify: bool = ...,
                  shard: Union[None, str, tuple[int, int]] = ..., keep_mtime: bool = ...,
                  keep_going: bool = ..., base: Optional[PathArg] = ...) -> Iterator[FileResult]: ...
