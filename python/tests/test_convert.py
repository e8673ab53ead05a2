"""klv.convert and klv.convert_file: the bytes, the arguments they take, the GIL, and every exception
with its attributes."""

from __future__ import annotations

import errno
import os
import pathlib
import pickle
import subprocess
import sys
import threading

import pytest

import klv
from conftest import qrf_of

BAD_FILES = [
    # file, refusal, words the reason holds
    ("not_tiff.tif", "not_tiff", "not a TIFF file"),
    ("other_camera.tif", "other_camera", "QPX 9000XZ"),
    ("damaged.tif", "damaged", "damaged or cut short"),
]


@pytest.mark.parametrize("wrap", [bytes, bytearray, memoryview, lambda b: memoryview(b"xx" + b)[2:]],
                         ids=["bytes", "bytearray", "memoryview", "memoryview_slice"])
def test_bytes_like_inputs_give_qrfconverts_file(sample_dir, tmp_path, qrfconvert, wrap):
    raw = (sample_dir / "model2.tif").read_bytes()
    assert klv.convert(wrap(raw)) == qrf_of(raw, tmp_path, qrfconvert)


@pytest.mark.parametrize("data", ["text", 42, None, memoryview(b"abcd")[::2]],
                         ids=["str", "int", "None", "strided"])
def test_non_bytes_are_refused_with_type_error(data):
    with pytest.raises(TypeError):
        klv.convert(data)


@pytest.mark.parametrize("name,refusal,words", BAD_FILES)
def test_refused_bytes_raise_not_supported_with_the_refusal(sample_dir, name, refusal, words):
    with pytest.raises(klv.NotSupportedError) as caught:
        klv.convert((sample_dir / name).read_bytes())
    e = caught.value
    assert isinstance(e, ValueError) and isinstance(e, klv.Error)
    assert (e.refusal, e.code, e.path) == (refusal, 2, None)
    assert e.outcome == ("damaged" if refusal == "damaged" else "not_supported")
    assert words in e.reason


def test_conversion_releases_the_gil(sample_dir):
    # The converting thread holds the bytearray exported (it cannot be resized) exactly while the
    # conversion runs in C++. This thread seeing that proves it ran Python meanwhile.
    data = bytearray((sample_dir / "model2.tif").read_bytes())
    done = threading.Event()

    def convert_often():
        for _ in range(20):
            klv.convert(data)
            if done.is_set():
                break
        done.set()

    converter = threading.Thread(target=convert_often)
    converter.start()
    ran_during_conversion = False
    while not done.is_set():
        try:
            data.append(0)
            del data[-1]
        except BufferError:
            ran_during_conversion = True
            done.set()
    converter.join()
    assert ran_during_conversion


def test_output_goes_beside_the_input_into_a_folder_or_to_a_name(samples, tmp_path, qrfconvert):
    src = samples / "model1.tif"
    expected = qrf_of(src.read_bytes(), tmp_path, qrfconvert)
    folder = tmp_path / "out"
    folder.mkdir()
    for dst, where in [(None, samples / "model1.QRF"), (folder, folder / "model1.QRF"),
                       (str(tmp_path / "named.qrf"), tmp_path / "named.qrf"),
                       (os.fsencode(tmp_path / "b.QRF"), tmp_path / "b.QRF")]:
        assert klv.convert_file(src, dst) == where
        assert where.read_bytes() == expected


def test_name_that_is_not_utf8_is_converted_to_its_own_bytes(samples):
    src = os.fsencode(samples) + b"/IMG\xff\x81.tif"
    os.rename(samples / "model1.tif", src)
    out = klv.convert_file(src, verify=True)
    assert os.fsencode(out) == os.fsencode(samples) + b"/IMG\xff\x81.QRF"
    assert os.path.getsize(out) > 0


def test_keep_mtime_gives_the_output_the_inputs_time(samples):
    src = samples / "model1.tif"
    os.utime(src, ns=(1_000_000_000, 1_234_567_000_000_000))
    out = klv.convert_file(src, keep_mtime=True)
    assert out.stat().st_mtime_ns == src.stat().st_mtime_ns


def test_existing_output_raises_file_exists_and_is_kept_unless_overwrite(samples):
    src = samples / "model1.tif"
    out = samples / "model1.QRF"
    out.write_bytes(b"kept")
    with pytest.raises(FileExistsError) as caught:
        klv.convert_file(src)
    e = caught.value
    assert isinstance(e, klv.OutputExistsError)
    assert (e.errno, e.path, e.filename, e.outcome) == (errno.EEXIST, src, str(out), "skipped")
    assert out.read_bytes() == b"kept"
    klv.convert_file(src, overwrite=True)
    assert out.read_bytes() != b"kept"


@pytest.mark.parametrize("name,refusal,words", BAD_FILES)
def test_refused_file_raises_not_supported_and_writes_nothing(samples, name, refusal, words):
    with pytest.raises(klv.NotSupportedError) as caught:
        klv.convert_file(samples / name)
    assert (caught.value.refusal, caught.value.path) == (refusal, samples / name)
    assert not (samples / name).with_suffix(".QRF").exists()


def test_missing_input_raises_file_not_found_with_errno(tmp_path):
    with pytest.raises(FileNotFoundError) as caught:
        klv.convert_file(tmp_path / "nothing.tif")
    e = caught.value
    assert isinstance(e, klv.FileError) and e.errno == errno.ENOENT
    assert "check the path" in e.reason


def _in_child(code: str, *args: str) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, "-c", code, *args], capture_output=True, text=True)


def test_file_size_limit_raises_efbig_and_leaves_no_partial_file(samples):
    # A file-size limit with SIGXFSZ ignored: the write fails with EFBIG instead of killing the process.
    child = _in_child("""
import resource, signal, sys, klv
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
resource.setrlimit(resource.RLIMIT_FSIZE, (100_000, 100_000))
try:
    klv.convert_file(sys.argv[1])
except klv.FileError as e:
    print(e.errno, type(e).__name__, e.reason)
""", str(samples / "model2.tif"))
    assert child.stdout.split()[:2] == [str(errno.EFBIG), "FileError"], child.stderr
    assert sorted(p.name for p in samples.iterdir() if not p.suffix == ".tif") == []


def test_full_disk_raises_enospc_and_leaves_no_partial_file(samples, tmp_path):
    disk = tmp_path / "small"
    disk.mkdir()
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512k", "tmpfs", str(disk)],
                      capture_output=True).returncode != 0:
        pytest.skip("a small tmpfs cannot be mounted here (needs root)")
    try:
        with pytest.raises(OSError) as caught:
            klv.convert_file(samples / "model2.tif", disk)
        assert caught.value.errno == errno.ENOSPC and "no space left" in caught.value.reason
        assert os.listdir(disk) == []
    finally:
        subprocess.run(["umount", str(disk)], check=True)


def test_exhausted_memory_raises_memory_error(sample_dir, tmp_path):
    # Address space a little above what the interpreter holds: no room to read the 3.5 MB input.
    child = _in_child("""
import resource, sys, klv
size = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (size + (1 << 20), resource.RLIM_INFINITY))
try:
    klv.convert_file(sys.argv[1], sys.argv[2])
except MemoryError as e:
    print(type(e).__name__, isinstance(e, klv.Error))
""", str(sample_dir / "model2.tif"), str(tmp_path / "out.QRF"))
    assert child.stdout.split() == ["OutOfMemoryError", "True"], child.stderr
    assert not (tmp_path / "out.QRF").exists()


@pytest.mark.parametrize("call", [
    lambda: klv.convert_file(42),
    lambda: klv.convert_file("a.tif", 3.5),
    lambda: klv.convert_file("a.tif", overwrite="yes"),
    lambda: klv.convert_files(42),
    lambda: klv.convert_files(["a.tif", None]),
    lambda: klv.convert_files("a", jobs=0),
], ids=["src", "dst", "overwrite", "sources", "one_source", "jobs"])
def test_wrong_arguments_raise_type_error_at_the_call(call):
    with pytest.raises(TypeError):
        call()


# Every outcome of the batch core and the standard exception a program catches it by.
OUTCOMES = [
    ("not_supported", 2, None, ValueError),
    ("damaged", 2, None, ValueError),
    ("empty", -1, None, ValueError),
    ("read_incomplete", 39, None, RuntimeError),
    ("out_of_memory", 3, None, MemoryError),
    ("input_changed", -1, None, OSError),
    ("verify_failed", 0, None, OSError),
    ("skipped", 0, None, FileExistsError),
    ("cannot_read_input", -1, errno.EACCES, PermissionError),
    ("cannot_write_output", 0, errno.EROFS, OSError),
    ("no_space", 0, errno.ENOSPC, OSError),
]


@pytest.mark.parametrize("outcome,code,err,standard", OUTCOMES, ids=[o[0] for o in OUTCOMES])
def test_every_outcome_raises_its_standard_exception_and_survives_pickling(outcome, code, err, standard):
    result = klv.FileResult("raw/a.tif", "qrf/a.QRF", outcome, code, "why", errno=err)
    e = result.error()
    assert isinstance(e, standard) and isinstance(e, klv.Error)
    back = pickle.loads(pickle.dumps(e))
    assert type(back) is type(e)
    assert (back.code, back.path, back.reason, back.outcome) == (code, pathlib.Path("raw/a.tif"), "why",
                                                                 outcome)
    if isinstance(e, OSError):
        assert back.errno == (errno.EEXIST if outcome == "skipped" else err)
    assert str(back) == "raw/a.tif: why"


def test_public_functions_pickle_by_name():
    import klv.dask
    for f in (klv.convert, klv.convert_file, klv.convert_files, klv.dask.convert):
        assert pickle.loads(pickle.dumps(f)) is f


def test_version_is_the_projects(qrfconvert):
    out = subprocess.run([qrfconvert, "--version"], capture_output=True, text=True, check=True).stdout
    assert klv.__version__ in out


def test_many_conversions_leave_no_file_handle_or_buffer_behind(sample_dir, tmp_path):
    data = (sample_dir / "model1.tif").read_bytes()

    def resident() -> int:
        return int(open("/proc/self/statm").read().split()[1]) * os.sysconf("SC_PAGE_SIZE")

    for _ in range(5):
        klv.convert(data)
    fds, memory = len(os.listdir("/proc/self/fd")), resident()
    for _ in range(30):
        klv.convert(data)
        klv.convert_file(sample_dir / "model1.tif", tmp_path / "out.QRF", overwrite=True)
        with pytest.raises(klv.NotSupportedError):
            klv.convert(b"no raw file")
    assert len(os.listdir("/proc/self/fd")) == fds
    # 60 conversions: a buffer kept per conversion would be hundreds of megabytes.
    assert resident() - memory < 32 << 20
