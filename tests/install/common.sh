# Helpers shared by the install and package tests (sourced).
fail() { echo "FAIL: $*" >&2; exit 1; }

# The files a KLV tree installed under some prefix must hold, one path a line relative to that prefix.
#   expected_files SOURCE_DIR LIBDIR VERSION CONFIG WITH_GUI WITH_DEV
# CONFIG is the lower-case build type in the name of the CMake package's per-configuration file.
expected_files() {
    local src=$1 libdir=$2 version=$3 config=$4 gui=$5 dev=$6
    echo "bin/qrfconvert"
    echo "bin/make_sample_raw"
    echo "$libdir/libKLVDLL.so.${version%%.*}"
    echo "$libdir/libKLVDLL.so.$version"
    echo "share/doc/klv/README.md"
    readme_pictures "$src" | sed 's|^|share/doc/klv/|'
    readme_notes "$src" | sed 's|^|share/doc/klv/|'
    echo "share/man/man1/qrfconvert.1.gz"
    echo "share/man/man1/make_sample_raw.1.gz"
    if [ "$dev" = 1 ]; then
        echo "$libdir/libKLVDLL.so"
        echo "include/KLVDLL.h"
        echo "$libdir/cmake/KLVDLL/KLVDLLConfig.cmake"
        echo "$libdir/cmake/KLVDLL/KLVDLLConfigVersion.cmake"
        echo "$libdir/cmake/KLVDLL/KLVDLLTargets.cmake"
        echo "$libdir/cmake/KLVDLL/KLVDLLTargets-$config.cmake"
        echo "$libdir/pkgconfig/klvdll.pc"
    fi
    if [ "$gui" = 1 ]; then
        echo "bin/klvj"
        echo "share/man/man1/klvj.1.gz"
        echo "share/applications/klvj.desktop"
        echo "share/icons/hicolor/scalable/apps/klvj.svg"
        for size in 16 24 32 48 64 128 256; do
            echo "share/icons/hicolor/${size}x${size}/apps/klvj.png"
        done
        (cd "$src/klvj/help" && find . -type f -printf 'share/klvj/help/%P\n')
    fi
}

# The pictures the README shows (![text](path) with a relative path), one path a line.
readme_pictures() {
    grep -o '!\[[^]]*\]([^):]*)' "$1/README.md" | sed 's/.*(\(.*\))$/\1/' | sort -u
}

# The notes in docs/ that the README links to, one path a line.
readme_notes() {
    grep -o '\](docs/[^):#]*\.md)' "$1/README.md" | sed 's/^](\(.*\))$/\1/' | sort -u
}

# Fails unless the tree under ROOT holds exactly the files listed on standard input.
check_tree() {
    local root=$1
    local expected actual
    expected=$(sort)
    actual=$(cd "$root" && find . \( -type f -o -type l \) -printf '%P\n' | sort)
    if [ "$expected" != "$actual" ]; then
        diff <(echo "$expected") <(echo "$actual") | sed 's/^</  missing:/; s/^>/  unexpected:/' | grep -v '^[0-9-]' >&2
        fail "the installed tree under $root is not the intended one"
    fi
}

# Fails unless each manual page renders, names its program and reads as prose: none of the command-line
# parser's annotations ("Positionals:", "REQUIRED", "Excludes:", "Needs:", a default such as "N=2" that
# would be the build machine's).
check_man_pages() {
    local page name text
    for page in "$@"; do
        name=$(basename "$page" .1.gz)
        text=$(MANWIDTH=80 man -l -P cat "$page" 2>/dev/null) || fail "$page does not render"
        grep "^NAME" <<<"$text" >/dev/null || fail "$page does not render"
        grep "$name" <<<"$text" >/dev/null || fail "$page does not name $name"
        if grep -n -E 'Positionals:|REQUIRED|Excludes:|Needs:|[A-Z]=[0-9]' <<<"$text" >&2; then
            fail "$page carries help-formatting leftovers (above)"
        fi
    done
}

# Converts every .tif of RAW_DIR with the given qrfconvert into OUT_DIR, quietly.
convert_samples() {
    local qrfconvert=$1 raw=$2 out=$3
    "$qrfconvert" -q -o "$out" "$raw" || fail "$qrfconvert failed on $raw"
}

# Fails unless the two folders hold the same QRF files byte for byte (and at least one).
same_outputs() {
    local a=$1 b=$2 f n=0
    for f in "$a"/*.QRF; do
        [ -f "$f" ] || fail "no QRF file in $a"
        cmp -s "$f" "$b/$(basename "$f")" || fail "$b/$(basename "$f") differs from $f"
        n=$((n + 1))
    done
    [ "$(find "$b" -name '*.QRF' | wc -l)" = "$n" ] || fail "$b holds other files than $a"
}
