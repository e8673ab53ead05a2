"""klv: converts ZYL T7100C and T7700C camera raw files into QRF files.

- ``convert(data)``: one raw file held in memory into the bytes of one QRF file.
- ``convert_file(src, dst=None)``: one file on the disk, written safely, with qrfconvert's checks.
- ``convert_files(sources, output=None)``: files and folders, several at once, one result per input.
- ``klv.dask.convert(client, sources, output)``: the same over a Dask cluster.

The conversions run without the GIL, so Python threads convert side by side. Failures raise klv.Error
subclasses that also derive from the standard exceptions (ValueError, OSError, MemoryError)."""

from __future__ import annotations

import collections.abc
import os
import pathlib
from typing import Iterable, Iterator, Optional, Union

from . import _klv
from ._errors import (ConversionError, Error, FileError, InputChangedError, InputNotFoundError,
                      NotSupportedError, OutOfMemoryError, OutputExistsError, PermissionDeniedError,
                      VerifyError, error_for)
from ._results import FileResult, result_from

__version__: str = _klv.version

__all__ = [
    "convert", "convert_file", "convert_files", "FileResult", "Error", "NotSupportedError",
    "ConversionError", "OutOfMemoryError", "InputChangedError", "VerifyError", "FileError",
    "OutputExistsError", "InputNotFoundError", "PermissionDeniedError", "__version__",
]

PathArg = Union[str, bytes, os.PathLike]


def _fs_bytes(path: object, what: str) -> bytes:
    """A path argument as the system's bytes; TypeError for anything that is no path."""
    if not isinstance(path, (str, bytes, os.PathLike)):
        raise TypeError(f"{what} must be a path (str, bytes or os.PathLike), not {type(path).__name__}")
    return os.fsencode(path)


def _flag(value: object, name: str) -> bool:
    if not isinstance(value, bool):
        raise TypeError(f"{name} must be True or False, not {type(value).__name__}")
    return value


def convert(data: Union[bytes, bytearray, memoryview]) -> bytes:
    """Converts one camera raw file held in memory into a QRF file, returned whole as bytes.

    ``data`` is any bytes-like object (bytes, bytearray, memoryview, a contiguous NumPy array of bytes);
    it is read in place, without a copy, and the GIL is released meanwhile. Raises NotSupportedError (a
    ValueError) for bytes that are no raw file of a supported camera, OutOfMemoryError (a MemoryError),
    ConversionError, and TypeError for an argument that is not bytes-like (a str included). Never returns
    part of a file.

    >>> qrf = klv.convert(pathlib.Path("IMG_0001.tif").read_bytes())
    """
    qrf, failure = _klv.convert(data)
    if failure is not None:
        outcome, code, reason, refusal, model, _verified, errno = failure
        raise error_for(outcome, code, reason, refusal, model, errno, None)  # type: ignore[misc]
    return qrf


def convert_file(src: PathArg, dst: Optional[PathArg] = None, *, overwrite: bool = False,
                 verify: bool = False, keep_mtime: bool = False) -> pathlib.Path:
    """Converts the raw file ``src`` into a QRF file and returns the QRF file's path.

    ``dst`` None writes beside the input (same base name, extension .QRF); an existing folder writes into
    it; anything else is the output file's path. The conversion is qrfconvert's own: the output appears
    only complete and flushed to the disk (never a partial file, whatever happens), ``overwrite`` replaces
    an existing output (keeping its permission bits), ``verify`` reads the output back from the disk and
    checks it, ``keep_mtime`` gives it the input's modification time. Paths may be str, bytes or
    os.PathLike; names that are not UTF-8 work.

    Raises OutputExistsError (a FileExistsError) for an existing output without ``overwrite``;
    NotSupportedError (a ValueError: not a TIFF file, another camera, a damaged file); InputChangedError;
    VerifyError; FileError (an OSError with the system's errno: ENOSPC for a full disk, EFBIG for a
    file-size limit; InputNotFoundError and PermissionDeniedError for ENOENT and EACCES); OutOfMemoryError
    (a MemoryError); TypeError for an argument of the wrong kind.

    >>> klv.convert_file("raw/IMG_0001.tif", "qrf/")
    PosixPath('qrf/IMG_0001.QRF')
    """
    source = _fs_bytes(src, "src")
    options = [_flag(overwrite, "overwrite"), _flag(verify, "verify"), _flag(keep_mtime, "keep_mtime")]
    if dst is None:
        target = _klv.output_path_for(source, os.path.dirname(source))
    else:
        target = _fs_bytes(dst, "dst")
        if os.path.isdir(target):
            target = _klv.output_path_for(source, target)
    values = _klv.convert_file(source, target, *options)
    failure = result_from(source, target, values).error()
    if failure is not None:
        raise failure
    return pathlib.Path(os.fsdecode(target))


def _sources_list(sources: object) -> list[bytes]:
    if isinstance(sources, (str, bytes, os.PathLike)):
        return [os.fsencode(sources)]
    if not isinstance(sources, collections.abc.Iterable):
        raise TypeError(f"sources must be a path or an iterable of paths, not {type(sources).__name__}")
    return [_fs_bytes(s, "each source") for s in sources]


def _jobs(jobs: object) -> int:
    if jobs is None:
        return os.cpu_count() or 1
    if not isinstance(jobs, int) or isinstance(jobs, bool) or jobs < 1:
        raise TypeError(f"jobs must be a positive int or None, not {jobs!r}")
    return jobs


def _shard(shard: object) -> Optional[str]:
    """"I/N" for the planner, from "I/N" or (I, N); the planner checks the numbers (ValueError)."""
    if shard is None or isinstance(shard, str):
        return shard
    if (isinstance(shard, tuple) and len(shard) == 2
            and all(isinstance(n, int) and not isinstance(n, bool) for n in shard)):
        return f"{shard[0]}/{shard[1]}"
    raise TypeError(f"shard must be \"I/N\" or a tuple (I, N), not {shard!r}")


class _Plan:
    """A planned run: the (input, output) pairs to convert, the inputs that failed before any conversion,
    the notes a person should read and how many inputs the other shards take. Output folders are made."""

    def __init__(self, sources: list[bytes], output: Optional[bytes], base: Optional[bytes], recursive: bool,
                 shard: Optional[str]) -> None:
        planned, self.notes, self.in_other_shards = _klv.plan(sources, output, base, recursive, shard)
        self.tasks: list[tuple[bytes, bytes]] = []
        self.failed: list[FileResult] = []
        for input, out, preset in planned:
            if preset is None:
                self.tasks.append((input, out))
            else:
                self.failed.append(result_from(input, out, preset))


def _run(tasks: list[tuple[bytes, bytes]], jobs: int, overwrite: bool, verify: bool, keep_mtime: bool,
         keep_going: bool = False) -> Iterator[FileResult]:
    """Converts planned (input, output) pairs on the batch core's runner, yielding each as it finishes,
    then those never started (after a full disk, unless keep_going) with outcome "not_started". Leaving
    early (close, an exception, Ctrl-C) starts no further file and waits for those under way."""
    if not tasks:
        return
    run = _klv.Run(tasks, jobs, keep_going, overwrite, verify, keep_mtime)
    try:
        while (finished := run.next()) is not None:
            index, values, seconds = finished
            yield result_from(tasks[index][0], tasks[index][1], values, seconds)
        for index, values in run.not_started():
            yield result_from(tasks[index][0], tasks[index][1], values)
    finally:
        run.close()


def convert_files(sources: Union[PathArg, Iterable[PathArg]], output: Optional[PathArg] = None, *,
                  recursive: bool = False, jobs: Optional[int] = None, overwrite: bool = False,
                  verify: bool = False, shard: Union[None, str, tuple[int, int]] = None,
                  keep_mtime: bool = False, keep_going: bool = False,
                  base: Optional[PathArg] = None) -> Iterator[FileResult]:
    """Converts files and folders as qrfconvert does, yielding one FileResult per input as each finishes.

    Each source is a file (converted whatever its extension) or a folder (its .tif files, any case;
    ``recursive`` adds its subfolders, mirrored below ``output``). ``output`` None writes each QRF file
    beside its input; with ``base`` (a folder above every input) each output goes to ``output`` / the
    input's folder below ``base``. ``jobs`` conversions run at once (default: the number of processors),
    each in its own thread without the GIL. An existing output is left alone and reported as "skipped"
    unless ``overwrite``. Two inputs with one output (a.tif and a.TIF) are not both written.
    ``shard`` ("I/N" or (I, N)) takes only the inputs of shard I of N, as qrfconvert --shard does: the
    shards of one list are disjoint and together hold every input. Once a file finds the disk full no
    further file starts (those are reported "not_started") unless ``keep_going``.

    A file's failure is its result, never an exception: check ``result.ok`` and ``result.reason``
    (``result.error()`` gives the exception convert_file would raise). TypeError and ValueError come at
    once for arguments of the wrong kind or value. Leaving the loop early starts no further file; the
    conversions under way finish first.

    >>> for r in klv.convert_files(["raw"], "qrf", recursive=True):
    ...     if not r.ok:
    ...         print(r.input, r.reason)
    """
    source_list = _sources_list(sources)
    out = None if output is None else _fs_bytes(output, "output")
    base_bytes = None if base is None else _fs_bytes(base, "base")
    options = (_jobs(jobs), _flag(overwrite, "overwrite"), _flag(verify, "verify"),
               _flag(keep_mtime, "keep_mtime"), _flag(keep_going, "keep_going"))
    recursive = _flag(recursive, "recursive")
    shard_text = _shard(shard)
    if shard_text is not None:
        _klv.plan([], None, None, False, shard_text)  # a shard that is no shard fails here, at the call

    def results() -> Iterator[FileResult]:
        plan = _Plan(source_list, out, base_bytes, recursive, shard_text)
        yield from plan.failed
        yield from _run(plan.tasks, *options)

    return results()
