#!/usr/bin/env bash
# The GNU parallel recipe (examples/parallel/convert-shards) on this machine, through parallel's own login
# list with `:` (this machine, no ssh), as a run over several machines would go: 43 inputs in 3 shards, the
# whole run killed with SIGKILL mid-shard, then run again with the same arguments; the outputs must be
# byte-identical to a one-machine run with no partial or temporary file, and every input in the merged
# report exactly once.
#   parallel_test.sh SOURCE_DIR QRFCONVERT MAKE_SAMPLE_RAW
# Exit status 77 (skipped, with the reason) when GNU parallel is not installed.
set -uo pipefail
src=$1 qrfconvert=$2 make_sample=$3
here=$(dirname "$0")
. "$here/common.sh"

if ! command -v parallel >/dev/null; then
    echo "SKIPPED: GNU parallel is not installed (Debian's parallel; scripts/deps installs it)"
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/klv-parallel.XXXXXX")
run_pid=
finish() {
    local status=$?
    [ -n "$run_pid" ] && kill -KILL -- -"$run_pid" 2>/dev/null
    if [ $status -eq 0 ]; then
        rm -rf "$work"
    else
        echo "kept for inspection: $work" >&2
    fi
    exit $status
}
trap finish EXIT
trap 'exit 130' INT TERM

shards=3
make_inputs "$make_sample" "$work" 40
reference_run "$qrfconvert" "$work"
echo : >"$work/machines"
export QRFCONVERT=$qrfconvert
recipe=("$src/examples/parallel/convert-shards" --sshloginfile "$work/machines" $shards "$work/list" "$work/qrf"
    "$work/reports" -j 1 --base "$work/raw")

# The first run loses parallel and its qrfconvert to SIGKILL once the first shard has reported an input,
# as a machine that crashes would.
setsid "${recipe[@]}" >"$work/first.log" 2>&1 &
run_pid=$!
for _ in $(seq 600); do
    [ -s "$work/reports/shard-1-of-$shards.jsonl" ] && break
    sleep 0.05
done
[ -s "$work/reports/shard-1-of-$shards.jsonl" ] || fail "the first shard reported nothing within 30 s"
kill -KILL -- -"$run_pid"
{ wait "$run_pid"; } 2>/dev/null
run_pid=

"${recipe[@]}" >"$work/second.log" 2>&1 || { cat "$work/second.log" >&2; fail "the resumed run failed"; }
check_outputs_match "$work" "$work/qrf"
check_merged_report "$qrfconvert" "$work" "$work"/reports/shard-*-of-$shards.jsonl
echo "PASS"
