"""klv.dask on a local cluster: a scheduler and two worker processes on loopback, started here and stopped
whatever happens. The bytes equal qrfconvert's, bad inputs come back with qrfconvert's reasons, and a
worker killed mid-run leaves the run complete with no partial or temporary file."""

from __future__ import annotations

import json
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import threading
import time

import pytest

distributed = pytest.importorskip("distributed")

import klv  # noqa: E402
import klv.dask  # noqa: E402


def _wait_for(condition, what: str, seconds: float = 60) -> None:
    end = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > end:
            raise TimeoutError(what)
        time.sleep(0.05)


class Cluster:
    """A scheduler and two single-threaded workers (no nanny: a killed worker stays dead)."""

    def __init__(self, folder: pathlib.Path) -> None:
        self.file = folder / "scheduler.json"
        self.processes: list[subprocess.Popen] = []
        common = ["--no-dashboard", "--host", "127.0.0.1"]
        self._start("dask_scheduler", "--port", "0", "--scheduler-file", str(self.file), *common)
        _wait_for(self.file.exists, "the scheduler's address")
        self.workers = [self._start("dask_worker", "--scheduler-file", str(self.file), "--nthreads", "1",
                                    "--no-nanny", "--local-directory", str(folder / f"worker{i}"), *common)
                        for i in range(2)]
        self.address = json.loads(self.file.read_text())["address"]
        self.client = distributed.Client(self.address, timeout=60)
        self.client.wait_for_workers(2, timeout=60)

    def _start(self, module: str, *args: str) -> subprocess.Popen:
        process = subprocess.Popen([sys.executable, "-m", f"distributed.cli.{module}", *args],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def stop(self) -> None:
        if hasattr(self, "client"):
            self.client.close()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    started = None
    try:
        started = Cluster(tmp_path_factory.mktemp("cluster"))
        yield started
    finally:
        if started is not None:
            started.stop()


@pytest.fixture
def many(sample_dir, tmp_path) -> pathlib.Path:
    """24 raw files (both models, two seeds' worth of names) and the bad ones."""
    raw = tmp_path / "raw"
    shutil.copytree(sample_dir, raw)
    for i in range(12):
        shutil.copy(sample_dir / "model1.tif", raw / f"a{i:02}.tif")
        shutil.copy(sample_dir / "model2.tif", raw / f"b{i:02}.tif")
    return raw


def _reference(raw: pathlib.Path, tmp_path: pathlib.Path, qrfconvert: str) -> tuple[pathlib.Path, list]:
    out = tmp_path / "reference"
    run = subprocess.run([qrfconvert, "--json", "-o", str(out), str(raw)], capture_output=True)
    return out, json.loads(run.stdout)["files"]


def _same_outputs(mine: pathlib.Path, reference: pathlib.Path) -> None:
    assert sorted(os.listdir(mine)) == sorted(os.listdir(reference))
    for name in os.listdir(reference):
        assert (mine / name).read_bytes() == (reference / name).read_bytes(), name


def _fields(records) -> list[tuple]:
    # The outputs' names only: the two runs write into different folders.
    return sorted((r["input"], os.path.basename(r["output"]), r["outcome"], r["code"], r["reason"])
                  for r in records)


def test_cluster_run_gives_qrfconverts_bytes_and_reasons(cluster, many, tmp_path, qrfconvert):
    reference, expected = _reference(many, tmp_path, qrfconvert)
    results = klv.dask.convert(cluster.client, many, tmp_path / "qrf", chunk=5)
    assert _fields(r.to_json() for r in results) == _fields(expected)
    assert {r.outcome for r in results if not r.ok} == {"not_supported", "damaged"}
    _same_outputs(tmp_path / "qrf", reference)


def test_worker_killed_mid_run_leaves_the_run_complete(cluster, many, tmp_path, qrfconvert):
    reference, _ = _reference(many, tmp_path, qrfconvert)
    out = tmp_path / "qrf"
    victim = cluster.workers[0]
    finished: list = []
    run = threading.Thread(target=lambda: finished.extend(
        klv.dask.convert(cluster.client, many, out, chunk=4)))
    run.start()
    # Killed once both workers have written outputs, so that it dies inside a chunk.
    _wait_for(lambda: out.exists() and len(os.listdir(out)) >= 4, "the first outputs")
    victim.send_signal(signal.SIGKILL)
    run.join(240)
    assert not run.is_alive()
    assert victim.poll() == -signal.SIGKILL

    assert sorted(r.input for r in finished) == sorted(str(p) for p in many.iterdir())
    assert all(r.ok for r in finished if r.outcome not in ("not_supported", "damaged"))
    assert not [n for n in os.listdir(out) if not n.endswith(".QRF")], "a temporary file was left"
    _same_outputs(out, reference)
    earlier = [r for r in finished if r.outcome == "skipped"]
    assert all(r.reason == klv.dask.EARLIER_ATTEMPT for r in earlier)


def test_command_line_reports_each_input_and_exits_as_qrfconvert(cluster, many, tmp_path, qrfconvert):
    listed = tmp_path / "list.txt"
    listed.write_text("".join(f"{p}\n" for p in sorted(many.iterdir())))
    report = tmp_path / "report.jsonl"
    command = [sys.executable, "-m", "klv.dask", "--scheduler", cluster.address, "-o", str(tmp_path / "qrf"),
               "--files-from", str(listed), "--chunk", "7", "--report", str(report)]
    run = subprocess.run(command, capture_output=True, text=True)
    assert run.returncode == 1, run.stderr  # the bad inputs failed
    lines = [json.loads(line) for line in report.read_text().splitlines()]
    assert sorted(r["input"] for r in lines) == sorted(str(p) for p in many.iterdir())
    assert "not a TIFF file" in run.stderr

    good = tmp_path / "good.txt"
    good.write_text(f"{many / 'a00.tif'}\n")
    again = subprocess.run(command[:-5] + [str(good)], capture_output=True, text=True)
    assert again.returncode == 0, again.stderr
    usage = subprocess.run(command[:3], capture_output=True, text=True)
    assert usage.returncode == 2


@pytest.mark.parametrize("files, chunk, workers, chunks", [
    (160, 64, 2, 8),     # three chunks of 64, 64 and 32 would leave one worker 96 files to the other's 64
    (1000, 64, 2, 16),   # enough files: chunk bounds the task's size
    (5, 64, 2, 5),       # fewer files than tasks wanted: one file a task
    (1, 64, 8, 1),
    (0, 64, 2, 0),
    (100, 1, 1, 100),
])
def test_chunks_balance_the_workers_without_exceeding_chunk(files, chunk, workers, chunks):
    tasks = list(range(files))
    split = klv.dask._split(tasks, chunk, workers)
    assert len(split) == chunks
    assert [t for c in split for t in c] == tasks
    assert all(0 < len(c) <= chunk for c in split)
    if split:
        assert max(map(len, split)) - min(map(len, split)) <= 1
