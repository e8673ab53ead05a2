"""klv.convert_files against qrfconvert: the same results, words and bytes over one tree, the shards, and
a run left early or stopped by a full disk."""

from __future__ import annotations

import base64
import json
import os
import pathlib
import shutil
import subprocess

import pytest

import klv


@pytest.fixture
def tree(sample_dir, tmp_path) -> pathlib.Path:
    """raw/ with good and bad files, two inputs of one output, an empty file, a name that is not UTF-8
    and a subfolder; beside it a source that does not exist is named by the tests."""
    raw = tmp_path / "tree" / "raw"
    shutil.copytree(sample_dir, raw)
    shutil.copy(raw / "model1.tif", raw / "model1.TIF")
    (raw / "empty.tif").write_bytes(b"")
    shutil.copy(raw / "model2.tif", os.fsencode(raw) + b"/IMG\xff.tif")
    (raw / "sub").mkdir()
    shutil.copy(raw / "model1.tif", raw / "sub" / "deep.tif")
    return raw.parent


def _without_seconds(records) -> list[dict]:
    return sorted(({k: v for k, v in r.items() if k != "seconds"} for r in records),
                  key=lambda r: json.dumps(r))


def _qrfconvert_json(qrfconvert: str, cwd: pathlib.Path, *args: str) -> list[dict]:
    run = subprocess.run([qrfconvert, "--json", *args], cwd=cwd, capture_output=True)
    assert run.returncode in (0, 1), run.stderr
    return json.loads(run.stdout)["files"]


def test_results_and_outputs_equal_qrfconverts_over_the_same_tree(tree, tmp_path, qrfconvert, monkeypatch):
    mine = tmp_path / "mine"
    shutil.copytree(tree, mine)
    expected = _qrfconvert_json(qrfconvert, tree, "-r", "-o", "qrf", "raw", "missing")

    monkeypatch.chdir(mine)
    results = list(klv.convert_files(["raw", "missing"], "qrf", recursive=True, jobs=2))
    assert _without_seconds(r.to_json() for r in results) == _without_seconds(expected)
    outcomes = {r.outcome for r in results}
    assert {"converted", "not_supported", "damaged", "empty", "duplicate_output",
            "cannot_read_input"} <= outcomes

    written = sorted(p.relative_to(tree / "qrf") for p in (tree / "qrf").rglob("*") if p.is_file())
    assert written == sorted(p.relative_to(mine / "qrf") for p in (mine / "qrf").rglob("*") if p.is_file())
    for name in written:
        assert (mine / "qrf" / name).read_bytes() == (tree / "qrf" / name).read_bytes(), name

    # A second run leaves every output alone, with qrfconvert's words.
    again = list(klv.convert_files(["raw"], "qrf", recursive=True))
    skipped = [r for r in again if r.outcome == "skipped"]
    assert len(skipped) == len(written)
    assert all(r.ok and "use --force to replace it" in r.reason for r in skipped)


def test_shards_split_the_inputs_as_qrfconverts_do(tree, tmp_path, qrfconvert, monkeypatch):
    monkeypatch.chdir(tree)
    everything = {r.input for r in klv.convert_files(["raw"], "qrf", recursive=True)}
    shards = []
    for i in (1, 2, 3):
        mine = {r.input for r in klv.convert_files("raw", "qrf", recursive=True, shard=f"{i}/3")}
        theirs = _qrfconvert_json(qrfconvert, tree, "-r", "-o", "qrf", "--shard", f"{i}/3", "raw")
        assert mine == {os.fsdecode(_input_bytes(r)) for r in theirs}
        shards.append(mine)
    assert set().union(*shards) == everything
    assert sum(len(s) for s in shards) == len(everything)


def _input_bytes(record: dict) -> bytes:
    if "input_base64" in record:
        return base64.b64decode(record["input_base64"])
    return record["input"].encode()


@pytest.mark.parametrize("shard,error", [("0/3", ValueError), ("4/3", ValueError), ("x", ValueError),
                                         ((1, 2, 3), TypeError), (1.5, TypeError)])
def test_a_shard_that_is_none_is_refused_at_the_call(shard, error):
    with pytest.raises(error):
        klv.convert_files("raw", shard=shard)


def test_leaving_early_starts_no_further_file_and_leaves_no_partial_file(tree):
    raw = tree / "raw"
    for i in range(12):
        shutil.copy(raw / "model2.tif", raw / f"many{i:02}.tif")
    out = tree / "qrf"
    results = klv.convert_files(raw, out, jobs=2)
    next(results)
    results.close()
    left = sorted(os.listdir(out))
    assert len(left) < 12 and not any(name.endswith(".klvtmp") for name in left)
    for name in left:
        # Every output there is whole: the same as the one a later full run writes.
        assert klv.convert(raw.joinpath(name).with_suffix(".tif").read_bytes()) == (out / name).read_bytes()


def test_full_disk_stops_starting_files_unless_keep_going(tree, tmp_path):
    disk = tmp_path / "small"
    disk.mkdir()
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", str(disk)],
                      capture_output=True).returncode != 0:
        pytest.skip("a small tmpfs cannot be mounted here (needs root)")
    try:
        raw = tree / "raw"
        inputs = [raw / "model2.tif"]
        for i in range(4):
            shutil.copy(raw / "model2.tif", raw / f"big{i}.tif")
            inputs.append(raw / f"big{i}.tif")
        stopped = {r.outcome for r in klv.convert_files(inputs, disk, jobs=1)}
        assert {"no_space", "not_started"} <= stopped
        kept_going = [r for r in klv.convert_files(inputs, disk, jobs=1, keep_going=True)]
        assert "not_started" not in {r.outcome for r in kept_going}
        nospace = [r for r in kept_going if r.outcome == "no_space"]
        assert nospace and all(isinstance(r.error(), OSError) and r.error().errno == 28 for r in nospace)
        assert not [n for n in os.listdir(disk) if n.endswith(".klvtmp")]
    finally:
        subprocess.run(["umount", str(disk)], check=True)
