"""The exceptions of klv: one base, klv.Error, and beneath it one class per way a file can fail, each also
deriving from the standard exception a Python program would expect (ValueError, OSError and its
subclasses, MemoryError)."""

from __future__ import annotations

import errno as _errno
import os
import pathlib
from typing import Any, Optional


class Error(Exception):
    """A file, or the bytes given, could not be converted.

    Attributes: ``reason`` (the words qrfconvert prints for the failure), ``path`` (the input's
    pathlib.Path, or None for klv.convert), ``output`` (the output's where one was planned), ``code`` (the library's result code, -1 when it was not called), ``outcome``
    (the word qrfconvert's --json report uses: "not_supported", "cannot_write_output", ...)."""

    def __init__(self, reason: str, path: Optional[str | bytes | os.PathLike] = None, *, code: int = -1,
                 outcome: str = "", errno: Optional[int] = None, refusal: Optional[str] = None,
                 model: str = "", output: Optional[str | bytes | os.PathLike] = None) -> None:
        if isinstance(self, OSError):
            # errno, strerror and filename, as OSError keeps them: the file the system refused, which for
            # an existing output is the output
            named = output if isinstance(self, FileExistsError) and output is not None else path
            super().__init__(errno, reason, os.fspath(named) if named is not None else None)
        else:
            super().__init__(reason)
        self.reason = reason
        self.path = _as_path(path)
        self.code = code
        self.outcome = outcome
        self.output = _as_path(output)
        self._extra = {"errno": errno, "refusal": refusal, "model": model, "output": output}

    def __str__(self) -> str:
        if self.path is None:
            return self.reason
        return f"{os.fsdecode(self.path)}: {self.reason}"

    def __reduce__(self) -> tuple[Any, ...]:
        return (_rebuild, (type(self), self.reason, self.path,
                           dict(code=self.code, outcome=self.outcome, **self._extra)))


def _as_path(path: Any) -> Optional[pathlib.Path]:
    return None if path is None else pathlib.Path(os.fsdecode(path))


def _rebuild(cls: type, reason: str, path: Any, keywords: dict[str, Any]) -> Error:
    return cls(reason, path, **keywords)


class NotSupportedError(Error, ValueError):
    """Not a raw file of a supported camera (outcome "not_supported"), a supported camera's file cut short
    or broken ("damaged") or an empty file ("empty"). ``refusal`` tells which kind: "not_tiff" (no TIFF file at
    all), "no_model" (a TIFF file that names no camera), "other_camera" (``model`` names it) or "damaged"
    (a supported camera's file that could not be converted, a cut-short one included)."""

    @property
    def refusal(self) -> str:
        return self._extra["refusal"] or "damaged"

    @property
    def model(self) -> str:
        return self._extra["model"]


class ConversionError(Error, RuntimeError):
    """The converter could not take in the whole file (read incomplete); converting again may succeed."""


class OutOfMemoryError(Error, MemoryError):
    """Memory ran out while the file was read or converted."""


class InputChangedError(Error, OSError):
    """The input's size or modification time changed while it was read (a copy still under way); nothing
    was written."""


class VerifyError(Error, OSError):
    """The output was written, but reading it back from the disk gave other data; it was removed."""


class FileError(Error, OSError):
    """The input could not be read or the output could not be written; ``errno`` is the system's error
    number where one is known (ENOSPC for a full disk or quota, EFBIG for a file-size limit). No partial
    output is ever left."""


class OutputExistsError(FileError, FileExistsError):
    """The output exists and ``overwrite`` was not given; it was left as it is."""


class InputNotFoundError(FileError, FileNotFoundError):
    """A file or folder named does not exist."""


class PermissionDeniedError(FileError, PermissionError):
    """The system refused to open, list or create a file or folder."""


_FILE_ERRORS = {
    _errno.ENOENT: InputNotFoundError,
    _errno.EACCES: PermissionDeniedError,
    _errno.EPERM: PermissionDeniedError,
    _errno.EEXIST: OutputExistsError,
}

_BY_OUTCOME: dict[str, type[Error]] = {
    "not_supported": NotSupportedError,
    "damaged": NotSupportedError,
    "empty": NotSupportedError,
    "not_started": Error,
    "read_incomplete": ConversionError,
    "out_of_memory": OutOfMemoryError,
    "input_changed": InputChangedError,
    "verify_failed": VerifyError,
}


def error_for(outcome: str, code: int, reason: str, refusal: Optional[str], model: str,
              errno: Optional[int], path: Any, output: Any = None) -> Optional[Error]:
    """The exception for a result of the batch core, or None when the file was converted."""
    if outcome == "converted":
        return None
    if outcome == "skipped":
        errno = _errno.EEXIST
    cls = _BY_OUTCOME.get(outcome) or _FILE_ERRORS.get(errno or 0, FileError)
    return cls(reason, path, code=code, outcome=outcome, errno=errno, refusal=refusal, model=model,
               output=output)
