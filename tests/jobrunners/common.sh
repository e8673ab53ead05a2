# Helpers shared by the job-runner tests (sourced): a folder of sample inputs with a few bad ones, the
# one-machine reference run, and the checks every distributed run must pass against it.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Writes COUNT sample raw files of both models under DIR/raw (two folders, one name with a space) and three
# inputs qrfconvert refuses (not a TIFF, cut short, empty), and lists them all in DIR/list, one path a line.
make_inputs() {
    local make_sample=$1 dir=$2 count=$3 i sub name
    mkdir -p "$dir/raw/card A" "$dir/raw/card B"
    for i in $(seq 1 "$count"); do
        sub="card A"
        [ $((i % 2)) -eq 0 ] && sub="card B"
        name=$(printf 'IMG_%04d.tif' "$i")
        "$make_sample" --model $((1 + i % 2)) --seed "$i" -o "$dir/raw/$sub/$name" >/dev/null ||
            fail "make_sample_raw could not write $name"
    done
    echo "not a raw file" >"$dir/raw/card A/notes.tif"
    head -c 3000 "$dir/raw/card B/IMG_0002.tif" >"$dir/raw/card B/cut short.tif"
    : >"$dir/raw/card A/empty.tif"
    find "$dir/raw" -name '*.tif' | sort >"$dir/list"
}

# The one-machine run every distributed run is compared with: the same list, the same output base.
reference_run() {
    local qrfconvert=$1 dir=$2
    "$qrfconvert" --files-from "$dir/list" -o "$dir/reference" --quiet >/dev/null 2>&1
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

# Fails unless the shards' reports, merged, name every input of the list exactly once, with the three bad
# inputs as failed and none unfinished. Prints the merge's summary.
check_merged_report() {
    local qrfconvert=$1 dir=$2
    shift 2
    local merged status
    merged=$("$qrfconvert" --merge-reports "$@" --files-from "$dir/list" 2>&1)
    status=$?
    echo "$merged"
    [ $status -eq 1 ] || fail "the merged report should end with exit 1 (three bad inputs), got $status"
    /usr/bin/python3 - "$dir/list" "$@" <<'PY' || fail "the shards' reports do not name every input exactly once"
import collections, json, sys
inputs = [line for line in open(sys.argv[1], encoding="utf-8").read().splitlines() if line]
seen = collections.Counter()
outcomes = {}
for report in sys.argv[2:]:
    for line in open(report, encoding="utf-8"):
        entry = json.loads(line)
        if "input" in entry:
            seen[entry["input"]] += 1
            outcomes[entry["input"]] = entry["outcome"]
bad = [p for p in inputs if seen[p] != 1]
for p in bad:
    print(f"  {p}: in the reports {seen[p]} times", file=sys.stderr)
extra = set(seen) - set(inputs)
for p in sorted(extra):
    print(f"  {p}: in a report but not in the list", file=sys.stderr)
failed = sorted(p for p, o in outcomes.items() if o not in ("converted", "skipped"))
want = sorted(p for p in inputs if p.endswith(("notes.tif", "cut short.tif", "empty.tif")))
if failed != want:
    print(f"  failed inputs {failed}, expected {want}", file=sys.stderr)
sys.exit(1 if bad or extra or failed != want else 0)
PY
}
