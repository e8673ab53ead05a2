"""Converting on a Dask cluster: the run is planned here, and chunks of (input, output) paths, never file
contents, go to the workers, where the batch core converts each chunk. Every worker must see the inputs
and the output folder under the same paths as this machine (a shared or mounted disk).

    from distributed import Client
    results = klv.dask.convert(Client("tcp://scheduler:8786"), ["/nas/raw"], "/nas/qrf", recursive=True)

or from a shell, with qrfconvert's exit status (0: no file failed, 1: some did, 2: usage):

    python3 -m klv.dask --scheduler tcp://scheduler:8786 -o /nas/qrf --files-from list.txt --report run.jsonl

A worker lost mid-chunk (killed, its machine gone) makes Dask run the chunk again on another worker. The
outputs the lost attempt completed are then there already (never partial: each output appears only
whole); without ``overwrite`` they are left as they are and reported "skipped", with a reason saying that
an earlier attempt wrote them, and count as done, as a rerun of qrfconvert counts them. With
``overwrite`` they are converted again and reported "converted"."""

from __future__ import annotations

import argparse
import dataclasses
import json
import os
import sys
from typing import Any, Iterable, Iterator, Optional, Sequence, Union

import klv
from klv import FileResult, PathArg

# The reason of a skip whose output a lost worker's attempt of the same chunk wrote during this run.
EARLIER_ATTEMPT = ("written during this run by an earlier attempt of its chunk, on a worker that was lost; "
                   "left as it is")


def _convert_chunk(tasks: list[tuple[bytes, bytes]], overwrite: bool, verify: bool,
                   keep_mtime: bool) -> list[FileResult]:
    """On a worker: one chunk through the batch core, one file at a time (the worker's threads are the
    cluster's parallelism)."""
    return list(klv._run(tasks, 1, overwrite, verify, keep_mtime))


def _existing_names(tasks: list[tuple[bytes, bytes]]) -> set[bytes]:
    """The outputs there before the run, each output folder listed once; case-folded, since the batch core
    leaves alone an output found under another case as well."""
    found: set[bytes] = set()
    for folder in {os.path.dirname(out) for _, out in tasks}:
        try:
            found.update(os.path.join(folder, name).lower() for name in os.listdir(folder or b"."))
        except OSError:
            pass
    return found


def _chunk_failed(tasks: list[tuple[bytes, bytes]], error: BaseException) -> list[FileResult]:
    reason = f"the cluster could not convert this file's chunk: {type(error).__name__}: {error}"
    return [FileResult(os.fsdecode(i), os.fsdecode(o), "not_started", -1, reason) for i, o in tasks]


# Tasks a worker gets at the least: with one or two chunks a worker, the run ends when its longest share ends
# (160 files in chunks of 64 on two workers are 96 against 64 files), while a task costs the scheduler only
# a few milliseconds.
TASKS_PER_WORKER = 4


def _worker_count(client: Any) -> int:
    try:
        return max(1, len(client.scheduler_info().get("workers", {})))
    except Exception:  # a client without a scheduler's view: plan as for one worker
        return 1


def _split(tasks: list, chunk: int, workers: int) -> list[list]:
    """The tasks in chunks of at most ``chunk``, at least TASKS_PER_WORKER a worker where there are files
    enough, the chunks' sizes differing by one at most, so that the workers finish together."""
    if not tasks:
        return []
    count = max(-(-len(tasks) // chunk), min(len(tasks), TASKS_PER_WORKER * workers))
    size, extra = divmod(len(tasks), count)
    chunks, start = [], 0
    for i in range(count):
        end = start + size + (1 if i < extra else 0)
        chunks.append(tasks[start:end])
        start = end
    return chunks


def iter_convert(client: Any, sources: Union[PathArg, Iterable[PathArg]], output: Optional[PathArg], *,
                 chunk: int = 64, overwrite: bool = False, verify: bool = False, recursive: bool = False,
                 keep_mtime: bool = False, base: Optional[PathArg] = None) -> Iterator[FileResult]:
    """klv.dask.convert, yielding each result as its chunk comes back."""
    if not isinstance(chunk, int) or isinstance(chunk, bool) or chunk < 1:
        raise TypeError(f"chunk must be a positive int, not {chunk!r}")
    source_list = klv._sources_list(sources)
    out = None if output is None else klv._fs_bytes(output, "output")
    base_bytes = None if base is None else klv._fs_bytes(base, "base")
    options = (klv._flag(overwrite, "overwrite"), klv._flag(verify, "verify"),
               klv._flag(keep_mtime, "keep_mtime"))
    plan = klv._Plan(source_list, out, base_bytes, klv._flag(recursive, "recursive"), None)
    yield from plan.failed
    existing = set() if overwrite else _existing_names(plan.tasks)

    from distributed import as_completed

    chunks = _split(plan.tasks, chunk, _worker_count(client))
    futures = {client.submit(_convert_chunk, c, *options, pure=False): c for c in chunks}
    for future in as_completed(futures):
        tasks = futures.pop(future)
        try:
            results = future.result()
        except Exception as error:  # the chunk's worker died too often, or the worker lacks klv
            results = _chunk_failed(tasks, error)
        future.release()
        for r in results:
            if (r.outcome == "skipped" and r.output is not None
                    and os.fsencode(r.output).lower() not in existing):
                r = dataclasses.replace(r, reason=EARLIER_ATTEMPT)
            yield r


def convert(client: Any, sources: Union[PathArg, Iterable[PathArg]], output: Optional[PathArg], *,
            chunk: int = 64, overwrite: bool = False, verify: bool = False, recursive: bool = False,
            keep_mtime: bool = False, base: Optional[PathArg] = None) -> list[FileResult]:
    """Converts the sources on the Dask cluster of ``client`` (a distributed.Client) into ``output``,
    and returns one FileResult per input, in the order they finished.

    The run is planned here as klv.convert_files plans it (sources are files or folders, ``recursive``,
    ``base``, the duplicate rule); chunks of ``chunk`` input and output paths go to the workers, which
    convert them with the batch core (``chunk`` is the most a task takes: the run is cut into at least four tasks
    a worker, of equal size, so that no worker is left with the last long chunk), and each chunk's results come back as it completes (its future
    released once read). ``overwrite``, ``verify`` and ``keep_mtime`` mean what they mean for
    klv.convert_file. The output files are byte for byte those qrfconvert writes. A file's failure is its
    result, never an exception."""
    return list(iter_convert(client, sources, output, chunk=chunk, overwrite=overwrite, verify=verify,
                             recursive=recursive, keep_mtime=keep_mtime, base=base))


def _read_list(name: str, nul: bool) -> list[bytes]:
    """The names of a --files-from list as qrfconvert reads them: one a line (a CR before the newline
    dropped) or NUL-separated, empty ones left out, sorted by their bytes so that the first of two inputs
    with one output does not depend on the list's order."""
    data = sys.stdin.buffer.read() if name == "-" else open(name, "rb").read()
    names = data.split(b"\0" if nul else b"\n")
    if not nul:
        names = [n[:-1] if n.endswith(b"\r") else n for n in names]
    return sorted(n for n in names if n)


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python3 -m klv.dask",
        description="Convert the camera raw files of a list into QRF files on a Dask cluster.")
    parser.add_argument("--scheduler", required=True, metavar="ADDRESS",
                        help="the Dask scheduler, e.g. tcp://host:8786")
    parser.add_argument("-o", "--output", required=True, metavar="DIR", help="the folder for the QRF files")
    parser.add_argument("--files-from", required=True, metavar="LIST",
                        help="the inputs, one a line ('-': standard input)")
    parser.add_argument("-0", "--null", action="store_true", help="the list's names end with NUL, not newline")
    parser.add_argument("--base", metavar="DIR",
                        help="outputs mirror the inputs' folders below DIR, as qrfconvert --base does")
    parser.add_argument("--chunk", type=int, default=64, metavar="N", help="the most inputs a task takes (default 64; at least four tasks a worker)")
    parser.add_argument("--report", metavar="FILE",
                        help="append one JSON line per input (qrfconvert's --report fields) as each finishes")
    parser.add_argument("-f", "--force", action="store_true", help="replace existing QRF files")
    parser.add_argument("--verify", action="store_true", help="read each QRF file back and check it")
    parser.add_argument("--keep-mtime", action="store_true", help="give each QRF file its input's time")
    parser.add_argument("-q", "--quiet", action="store_true", help="print only failures")
    args = parser.parse_args(argv)
    if args.chunk < 1:
        parser.error("--chunk must be at least 1")
    try:
        names = _read_list(args.files_from, args.null)
    except OSError as e:
        print(f"klv.dask: cannot read the list {args.files_from}: {e.strerror}", file=sys.stderr)
        return 1

    from distributed import Client

    counts = {"converted": 0, "skipped": 0, "failed": 0}
    failures: list[FileResult] = []
    report = open(args.report, "a", encoding="utf-8") if args.report else None
    try:
        with Client(args.scheduler) as client:
            for r in iter_convert(client, names, args.output, chunk=args.chunk, overwrite=args.force,
                                  verify=args.verify, keep_mtime=args.keep_mtime, base=args.base):
                counts[r.outcome if r.ok else "failed"] += 1
                if not r.ok:
                    failures.append(r)
                if report:
                    report.write(json.dumps(r.to_json(), ensure_ascii=False) + "\n")
                    report.flush()
    except KeyboardInterrupt:
        print("klv.dask: interrupted", file=sys.stderr)
        return 130
    finally:
        if report:
            report.close()
    if not args.quiet:
        print(f"Converted {counts['converted']}, skipped {counts['skipped']}, failed {counts['failed']} "
              f"of {sum(counts.values())} files.", file=sys.stderr)
    if failures:
        print("Failed:", file=sys.stderr)
        for r in failures:
            print(f"  {r.input}: {r.reason}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
