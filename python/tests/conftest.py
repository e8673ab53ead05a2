"""Sample inputs for the klv tests: raw files of both models made by make_sample_raw, and the bad files
qrfconvert refuses, each with the reason's kind."""

from __future__ import annotations

import os
import pathlib
import shutil
import subprocess

import pytest


def _tool(variable: str) -> str:
    path = os.environ.get(variable)
    if not path:
        pytest.skip(f"{variable} is not set (run the tests through ctest)")
    return path


@pytest.fixture(scope="session")
def make_sample_raw() -> str:
    return _tool("KLV_MAKE_SAMPLE_RAW")


@pytest.fixture(scope="session")
def qrfconvert() -> str:
    return _tool("KLV_QRFCONVERT")


@pytest.fixture(scope="session")
def sample_dir(tmp_path_factory, make_sample_raw) -> pathlib.Path:
    """One good file of each model and one of each refusal."""
    folder = tmp_path_factory.mktemp("samples")
    for model in (1, 2):
        subprocess.run([make_sample_raw, "--model", str(model), "-o", str(folder / f"model{model}.tif")],
                       check=True, stdout=subprocess.DEVNULL)
    good = (folder / "model1.tif").read_bytes()
    (folder / "not_tiff.tif").write_bytes(b"this is a text file, not a camera raw file\n")
    (folder / "damaged.tif").write_bytes(good[: len(good) // 2])
    model = b"ZYL T7100C"
    assert model in good, "the sample names its camera"
    (folder / "other_camera.tif").write_bytes(good.replace(model, b"QPX 9000XZ"))
    return folder


@pytest.fixture
def samples(sample_dir, tmp_path) -> pathlib.Path:
    """A fresh copy of the samples for one test."""
    copy = tmp_path / "raw"
    shutil.copytree(sample_dir, copy)
    return copy


def qrf_of(raw: bytes, tmp_path: pathlib.Path, qrfconvert: str) -> bytes:
    """The QRF file qrfconvert makes of raw: the independent reference for the bytes klv gives."""
    src = tmp_path / "reference.tif"
    src.write_bytes(raw)
    out = tmp_path / "reference-out"
    subprocess.run([qrfconvert, "-q", "-o", str(out), str(src)], check=True)
    return (out / "reference.QRF").read_bytes()
