# Helpers shared by the job-runner tests (sourced): a folder of sample inputs with a few bad ones, the
# one-machine reference run, and the checks every distributed run must pass against it.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Writes COUNT sample raw files under DIR/raw (two folders; model 1, the smaller, with every eighth of model 2,
# to keep the tests short) and three
# inputs qrfconvert refuses (not a TIFF, cut short, empty), and lists them all in DIR/list, one path a line.
make_inputs() {
    local make_sample=$1 dir=$2 count=$3 i sub name
    mkdir -p "$dir/raw/card A" "$dir/raw/card B"
    for i in $(seq 1 "$count"); do
        sub="card A"
        [ $((i % 2)) -eq 0 ] && sub="card B"
        name=$(printf 'IMG_%04d.tif' "$i")
        "$make_sample" --model $((i % 8 == 0 ? 2 : 1)) --seed "$i" -o "$dir/raw/$sub/$name" >/dev/null ||
            fail "make_sample_raw could not write $name"
    done
    echo "not a raw file" >"$dir/raw/card A/notes.tif"
    head -c 3000 "$dir/raw/card B/IMG_0008.tif" >"$dir/raw/card B/cut short.tif"
    : >"$dir/raw/card A/empty.tif"
    find "$dir/raw" -name '*.tif' | sort >"$dir/list"
}

# The one-machine run every distributed run is compared with: the same list, the outputs mirrored below
# the output folder as the inputs lie below raw/.
reference_run() {
    local qrfconvert=$1 dir=$2
    "$qrfconvert" --files-from "$dir/list" --base "$dir/raw" -o "$dir/reference" --quiet >/dev/null 2>&1
    local status=$?
    [ $status -eq 1 ] || fail "the one-machine run should fail only the bad inputs (exit 1), got $status"
}

# Fails unless the tree OUTPUT holds exactly the reference's files, byte for byte: no output missing, none
# partial, and nothing else (no temporary, no stray name).
check_outputs_match() {
    local dir=$1 output=$2
    diff -r "$dir/reference" "$output" >&2 || fail "the outputs under $output differ from the one-machine run"
    [ -z "$(find "$output" -name '*klvtmp*')" ] || fail "a temporary file was left under $output"
}

# Fails unless the shards' reports, merged as qrfconvert merges them (an input reported twice, as by a
# killed shard and its rerun, counts by its last line), name every input of the list and nothing else, with
# only the three bad inputs failed, and unless qrfconvert --merge-reports agrees: exit status 1 and exactly
# the bad inputs listed as not finished. Prints the merge's summary.
check_merged_report() {
    local qrfconvert=$1 dir=$2
    shift 2
    local status
    "$qrfconvert" --merge-reports "$@" --files-from "$dir/list" --missing "$dir/missing" >"$dir/merged.txt" 2>&1
    status=$?
    cat "$dir/merged.txt"
    [ $status -eq 1 ] || fail "the merged report should end with exit 1 (three bad inputs), got $status"
    # Every listed input counted once in the whole run's summary ("converted C, skipped S, failed F of T files").
    local total counts
    total=$(wc -l <"$dir/list")
    counts=$(grep -oE 'converted [0-9]+, skipped [0-9]+, failed [0-9]+ of [0-9]+ files' "$dir/merged.txt" |
        tr -dc '0-9 ' | tr -s ' ')
    read -r c s f t <<<"$counts"
    [ "${t:-}" = "$total" ] && [ $((c + s + f)) -eq "$total" ] ||
        fail "the merged summary does not count each of the $total inputs once ('$counts')"
    bad_inputs "$dir" | diff - <(sort "$dir/missing") >&2 ||
        fail "the merge's list of unfinished inputs is not exactly the bad inputs"
    /usr/bin/python3 - "$dir/list" "$@" <<'PY' || fail "the shards' reports do not cover the list as merged"
import json, sys
inputs = [line for line in open(sys.argv[1], encoding="utf-8").read().splitlines() if line]
last = {}
for report in sys.argv[2:]:
    for line in open(report, encoding="utf-8"):
        entry = json.loads(line)
        last[entry["input"]] = entry["outcome"]
problems = [f"{p}: not in any report" for p in inputs if p not in last]
problems += [f"{p}: in a report but not in the list" for p in sorted(set(last) - set(inputs))]
bad = ("notes.tif", "cut short.tif", "empty.tif")
for p, outcome in sorted(last.items()):
    if p.endswith(bad) == (outcome in ("converted", "skipped")):
        problems.append(f"{p}: {outcome}")
for problem in problems:
    print("  " + problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
}

# The three inputs qrfconvert refuses, as the list names them, sorted.
bad_inputs() {
    grep -E '/(notes|cut short|empty)\.tif$' "$1/list" | sort
}
