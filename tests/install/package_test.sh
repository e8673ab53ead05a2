#!/usr/bin/env bash
# Runs scripts/package (which fails on any lintian error) and checks the Debian packages it wrote: their
# fields, their files (klv, klv-dev and python3-klv unpacked together hold exactly the intended tree under
# /usr), the unpacked qrfconvert and Python package converting a sample of each model as the build tree's
# does, its manual pages, the
# dependencies no library reveals, immediate binding and the pkg-config flags.
#   package_test.sh SOURCE_DIR BUILD_DIR      (BUILD_DIR: a built tree whose programs serve for comparison)
set -euo pipefail
src=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

"$src/scripts/package"
packages=$src/build-package/packages

version=$(sed -n 's/^project(KLV VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
arch=$(dpkg --print-architecture)
libdir=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
klv=$packages/klv_${version}-1_$arch.deb
dev=$packages/klv-dev_${version}-1_$arch.deb
python=$packages/python3-klv_${version}-1_$arch.deb
[ -f "$klv" ] && [ -f "$dev" ] && [ -f "$python" ] || fail "scripts/package did not write $klv, $dev and $python"

field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$klv" Package)" = klv ] && [ "$(field "$klv" Version)" = "$version-1" ] || fail "klv's name or version"
[ "$(field "$klv" Architecture)" = "$arch" ] || fail "klv's architecture"
[ -n "$(field "$klv" Maintainer)" ] && [ -n "$(field "$klv" Description)" ] || fail "klv's maintainer or description"
# The dependencies come from the programs' shared libraries: the C++ runtime and Qt's widgets at least.
for lib in libc6 libstdc++6 libqt6widgets6; do
    field "$klv" Depends | grep "$lib" >/dev/null || fail "klv does not depend on $lib"
done
field "$dev" Depends | grep "klv (= $version-1)" >/dev/null || fail "klv-dev does not depend on this klv"
# python3-klv: this klv's library, and the Python whose ABI its extension has; Dask only suggested.
for want in "klv (= $version-1)" "python3 (>= 3.11)" "python3 (<< 3.12)"; do
    field "$python" Depends | grep -F "$want" >/dev/null || fail "python3-klv does not depend on $want"
done
[ "$(field "$python" Suggests)" = python3-distributed ] || fail "python3-klv does not suggest python3-distributed"
[ "$(field "$python" Section)" = python ] || fail "python3-klv's section"
# What no linked library tells dpkg-shlibdeps: Qt's SVG plugins draw klvj's icons, and without a Japanese
# font installed every character of its windows would be an empty box.
field "$klv" Depends | grep -E '(^|, )libqt6svg6(,|$)' >/dev/null || fail "klv does not depend on libqt6svg6"
field "$klv" Depends | grep -E '(^|, )fonts-ipafont-gothic \| ' >/dev/null || fail "klv does not depend on a Japanese font"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
dpkg-deb -x "$klv" "$root"
dpkg-deb -x "$dev" "$root"
dpkg-deb -x "$python" "$root"
pythondir=lib/python3/dist-packages
{
    expected_files "$src" "$libdir" "$version" release 1 1 "$pythondir"
    for p in klv klv-dev python3-klv; do
        echo "share/doc/$p/copyright"
        echo "share/doc/$p/changelog.Debian.gz"
    done
} | check_tree "$root/usr"

mkdir -p "$tmp/raw"
"$build/tools/make_sample_raw/make_sample_raw" --model 1 -o "$tmp/raw/t7100c.tif" >/dev/null
"$build/tools/make_sample_raw/make_sample_raw" --model 2 -o "$tmp/raw/t7700c.tif" >/dev/null
LD_LIBRARY_PATH="$root/usr/$libdir" convert_samples "$root/usr/bin/qrfconvert" "$tmp/raw" "$tmp/qrf-package"
convert_samples "$build/tools/qrfconvert/qrfconvert" "$tmp/raw" "$tmp/qrf-build"
same_outputs "$tmp/qrf-build" "$tmp/qrf-package"
LD_LIBRARY_PATH="$root/usr/$libdir" check_python_package "$root/usr/$pythondir" "$tmp/raw/t7100c.tif" \
    "$tmp/qrf-build/t7100c.QRF" "$version"
check_man_pages "$root"/usr/share/man/man1/{qrfconvert,make_sample_raw,klvj}.1.gz

# Every program and the library bind immediately (-z now) besides their read-only relocations.
for elf in "$root"/usr/bin/* "$root/usr/$libdir"/libKLVDLL.so.*.* "$root/usr/$pythondir"/klv/_klv*.so; do
    readelf -d "$elf" | grep -E '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).* NOW' >/dev/null || fail "$elf is not linked with -z now"
    readelf -l "$elf" | grep GNU_RELRO >/dev/null || fail "$elf has no read-only relocations"
done

# pkg-config names no system folder: the file says prefix=/usr, which pkg-config leaves out of the flags.
flags=$(PKG_CONFIG_PATH="$root/usr/$libdir/pkgconfig" pkg-config --cflags --libs klvdll)
# shellcheck disable=SC2086 # the flags are words, with a trailing space
[ "$(echo $flags)" = "-lKLVDLL" ] || fail "pkg-config --cflags --libs klvdll gives \"$flags\", not just -lKLVDLL"
echo "package test passed"
