#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and uses it as a user and another project would:
#   - the tree holds exactly the intended files;
#   - the installed qrfconvert (through the installed library, found by its relative run path) writes the
#     same QRF files as the build tree's, for a sample file of each camera model;
#   - qrfconvert, make_sample_raw and klvj print the project version (klvj without a display), and
#     make_sample_raw's usage errors name the option;
#   - the manual pages read as prose (no parser annotations, no build machine's figures);
#   - a C program builds against the tree with find_package(KLVDLL) and with pkg-config, and converts.
#   - the Python package, when built, imports from the tree and converts with the tree's library;
#   install_test.sh BUILD_DIR SOURCE_DIR LIBDIR VERSION CONFIG WITH_GUI [PYTHON_DIR]
set -euo pipefail
build=$1 src=$2 libdir=$3 version=$4 config=$5 gui=$6 python=${7:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
expected_files "$src" "$libdir" "$version" "$config" "$gui" 1 "$python" | check_tree "$prefix"

readelf -d "$prefix/$libdir/libKLVDLL.so.$version" | grep "SONAME.*\[libKLVDLL\.so\.${version%%.*}\]" >/dev/null ||
    fail "libKLVDLL's SONAME is not libKLVDLL.so.${version%%.*}"
# The installed program must load the installed library, not the build tree's.
env -u LD_LIBRARY_PATH ldd "$prefix/bin/qrfconvert" | grep "libKLVDLL.so.* => $prefix/" >/dev/null ||
    fail "the installed qrfconvert does not load the installed libKLVDLL"

mkdir -p "$tmp/raw"
"$build/tools/make_sample_raw/make_sample_raw" --model 1 -o "$tmp/raw/t7100c.tif" >/dev/null
"$build/tools/make_sample_raw/make_sample_raw" --model 2 --byte-order MM -o "$tmp/raw/t7700c.tif" >/dev/null
"$prefix/bin/make_sample_raw" --model 1 -o "$tmp/installed-sample.tif" >/dev/null
cmp -s "$tmp/raw/t7100c.tif" "$tmp/installed-sample.tif" || fail "the installed make_sample_raw writes other bytes"

convert_samples "$build/tools/qrfconvert/qrfconvert" "$tmp/raw" "$tmp/qrf-build"
convert_samples "$prefix/bin/qrfconvert" "$tmp/raw" "$tmp/qrf-installed"
same_outputs "$tmp/qrf-build" "$tmp/qrf-installed"
if [ -n "$python" ]; then
    # The extension finds the installed library through its own run path.
    env -u LD_LIBRARY_PATH ldd "$prefix/$python"/klv/_klv*.so | grep "libKLVDLL.so.* => $prefix/" >/dev/null ||
        fail "the installed Python extension does not load the installed libKLVDLL"
    check_python_package "$prefix/$python" "$tmp/raw/t7700c.tif" "$tmp/qrf-build/t7700c.QRF" "$version"
fi

[ "$("$prefix/bin/qrfconvert" --version)" = "qrfconvert $version" ] || fail "qrfconvert --version"
[ "$("$prefix/bin/make_sample_raw" --version)" = "make_sample_raw $version" ] || fail "make_sample_raw --version"
# make_sample_raw's usage errors name what is wrong: an unknown option wherever it stands, a known one
# without its value. Each case: the arguments, then the words standard error must hold.
while IFS='|' read -r arguments words; do
    # shellcheck disable=SC2086 # the arguments are words
    if (cd "$tmp" && "$prefix/bin/make_sample_raw" $arguments >/dev/null 2>"$tmp/usage.err"); then
        fail "make_sample_raw $arguments succeeded"
    fi
    grep -F -- "$words" "$tmp/usage.err" >/dev/null || fail "make_sample_raw $arguments: $(cat "$tmp/usage.err")"
done <<'CASES'
--bogus|unknown option --bogus
--bogus 1 -o x.tif|unknown option --bogus
-o x.tif --bogus|unknown option --bogus
--model|--model needs a value
-o|-o needs a value
--model 3 -o x.tif|--model is 1
CASES
pages=("$prefix/share/man/man1/qrfconvert.1.gz" "$prefix/share/man/man1/make_sample_raw.1.gz")
if [ "$gui" = 1 ]; then
    [ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/klvj" --version)" = "klvj $version" ] ||
        fail "klvj --version without a display"
    pages+=("$prefix/share/man/man1/klvj.1.gz")
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$prefix/share/applications/klvj.desktop" || fail "klvj.desktop is not valid"
    fi
fi
check_man_pages "${pages[@]}"
# The page is written on the build machine: -j's default is said in words, not as its processor count.
MANWIDTH=200 man -l -P cat "$prefix/share/man/man1/qrfconvert.1.gz" 2>/dev/null | grep "default: the number of processors" >/dev/null ||
    fail "qrfconvert's manual page does not state -j's default as the number of processors"

# Another project's build: CMake's find_package, then pkg-config, each converting the model 1 sample.
mkdir -p "$tmp/out"
cmake -S "$here/consumer" -B "$tmp/cmake-consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$tmp/cmake-consumer" >/dev/null
"$tmp/cmake-consumer/consumer" "$tmp/raw/t7100c.tif" "$tmp/out/cmake.QRF" || fail "the find_package consumer"
cmp -s "$tmp/out/cmake.QRF" "$tmp/qrf-build/t7100c.QRF" || fail "the find_package consumer wrote other bytes"

export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
[ "$(pkg-config --modversion klvdll)" = "$version" ] || fail "pkg-config --modversion klvdll"
# shellcheck disable=SC2046 # the flags are words
cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$here/consumer/consumer.c" -o "$tmp/pc-consumer" \
    $(pkg-config --cflags --libs klvdll)
LD_LIBRARY_PATH="$prefix/$libdir" "$tmp/pc-consumer" "$tmp/raw/t7700c.tif" "$tmp/out/pc.QRF" ||
    fail "the pkg-config consumer"
cmp -s "$tmp/out/pc.QRF" "$tmp/qrf-build/t7700c.QRF" || fail "the pkg-config consumer wrote other bytes"
echo "install test passed"
