"""The result of one file of a run, as qrfconvert's --json report lists it."""

from __future__ import annotations

import base64
import codecs
import dataclasses
import os
from typing import Any, Optional

from ._errors import Error, error_for

# Converted and skipped files are no failures; every other outcome is.
_NOT_FAILED = ("converted", "skipped")


def _per_byte(error: UnicodeDecodeError) -> tuple[str, int]:
    # One U+FFFD for every byte that is not part of a UTF-8 character, as qrfconvert writes them.
    return "\ufffd" * (error.end - error.start), error.end


codecs.register_error("klv-per-byte", _per_byte)


def _json_text(text: str) -> str:
    return os.fsencode(text).decode("utf-8", "klv-per-byte")


@dataclasses.dataclass(frozen=True)
class FileResult:
    """One input of klv.convert_files or klv.dask.convert and what became of it.

    ``input`` and ``output`` are paths as text (os.fsdecode: a name that is not UTF-8 keeps its bytes as
    lone surrogates, and os.fsencode gives them back); ``output`` is None when the input has none (a
    source that does not exist). ``outcome`` is qrfconvert's word ("converted", "skipped",
    "not_supported", "cannot_read_input", "cannot_write_output", "no_space", "input_changed",
    "verify_failed", "out_of_memory", "read_incomplete"), ``code`` the library's result (-1 when it was
    not called), ``reason`` the words qrfconvert prints (empty when converted), ``verified`` true once
    the output was read back and found whole, ``seconds`` how long the file took."""

    input: str
    output: Optional[str]
    outcome: str
    code: int
    reason: str
    verified: bool = False
    seconds: float = 0.0
    refusal: Optional[str] = None
    model: str = ""
    errno: Optional[int] = None

    @property
    def ok(self) -> bool:
        """True when the file was converted, or its output was there already and left alone."""
        return self.outcome in _NOT_FAILED

    def error(self) -> Optional[Error]:
        """The exception klv.convert_file raises for this outcome (None when converted)."""
        return error_for(self.outcome, self.code, self.reason, self.refusal, self.model, self.errno,
                         self.input, self.output)

    def to_json(self) -> dict[str, Any]:
        """The object qrfconvert's --json and --report write for this file: names that are not UTF-8
        show U+FFFD for each stray byte, and their exact bytes follow in input_base64/output_base64."""
        obj: dict[str, Any] = {}
        for key in ("input", "output"):
            name = getattr(self, key)
            if name is None:
                obj[key] = None
                continue
            obj[key] = _json_text(name)
            raw = os.fsencode(name)
            try:
                raw.decode("utf-8")
            except UnicodeDecodeError:
                obj[key + "_base64"] = base64.b64encode(raw).decode("ascii")
        obj.update(outcome=self.outcome, code=self.code, reason=_json_text(self.reason),
                   verified=self.verified, seconds=round(self.seconds, 3))
        return obj


def result_from(input: bytes, output: Optional[bytes], values: tuple, seconds: float = 0.0) -> FileResult:
    """A FileResult from the extension's result tuple."""
    outcome, code, reason, refusal, model, verified, errno = values
    return FileResult(os.fsdecode(input), os.fsdecode(output) if output else None, outcome, code, reason,
                      verified, seconds, refusal, model, errno)
