#!/usr/bin/env bash
# The Slurm recipe end to end on a one-node cluster on 127.0.0.1 (slurm-loopback): the job array of
# examples/slurm/convert-array.sbatch over 43 inputs in 4 shards, one task's qrfconvert killed with SIGKILL
# mid-shard, unfinished-shards naming exactly that index, its resubmission, and then the outputs
# byte-identical to a one-machine run with no partial or temporary file, and every input in the merged
# report exactly once.
#   slurm_array_test.sh SOURCE_DIR QRFCONVERT MAKE_SAMPLE_RAW
# Exit status 77 (skipped, with the reason) when Slurm or munge is not installed.
set -uo pipefail
src=$1 qrfconvert=$2 make_sample=$3
here=$(dirname "$0")
. "$here/common.sh"
export PATH=$PATH:/usr/sbin:/sbin

for tool in munged slurmctld slurmd sbatch; do
    if ! command -v $tool >/dev/null; then
        echo "SKIPPED: $tool is not installed (Debian's slurm-wlm and munge; scripts/deps installs them)"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/klv-slurm.XXXXXX")
cluster=$work/cluster
# Every daemon is stopped whatever happens; the folder goes only when the test passed.
finish() {
    local status=$?
    "$here/slurm-loopback" stop "$cluster" || true
    if [ $status -eq 0 ]; then
        rm -rf "$work"
    else
        "$here/slurm-loopback" logs "$cluster" >&2 || true
        for f in "$work"/logs/*.out; do [ -f "$f" ] && { echo "---- $f"; cat "$f"; } >&2; done
        echo "kept for inspection: $work" >&2
    fi
    exit $status
}
trap finish EXIT
trap 'exit 130' INT TERM
# The cluster's folder must be reachable by the daemons whoever runs them.
chmod 0755 "$work"

# Each phase's time, in the test's output.
phase() { echo "[$SECONDS s] $*"; }
shards=4
make_inputs "$make_sample" "$work" 40
phase "43 inputs made"
reference_run "$qrfconvert" "$work"
phase "one-machine run done"

conf=$("$here/slurm-loopback" start "$cluster") || fail "the loopback cluster did not start"
export "${conf?}"
phase "cluster started"
export QRFCONVERT=$qrfconvert
mkdir -p "$work/logs"
sbatch_script=$src/examples/slurm/convert-array.sbatch
submit() {
    sbatch --parsable --array="$1" --cpus-per-task=1 --output="$work/logs/%A_%a.out" \
        "$sbatch_script" $shards "$work/list" "$work/qrf" "$work/reports" --base "$work/raw"
}
# Waits (at most 60 s) until no task of the job is pending or running.
wait_for_job() {
    local job=$1
    for _ in $(seq 600); do
        [ -z "$(squeue -h -j "$job" -t PD,R,CG,CF -o %i 2>/dev/null)" ] && return 0
        sleep 0.1
    done
    fail "job $job did not end within 60 s"
}

job=$(submit 1-$shards) || fail "sbatch refused the array"

# The first task seen mid-shard (its report has lines, its shard is not done) loses its qrfconvert to
# SIGKILL, as the out-of-memory killer or a lost node would end it: no chance to clean up or report.
victim=
for _ in $(seq 600); do
    for i in $(seq 1 $shards); do
        report=$work/reports/shard-$i-of-$shards.jsonl
        [ -s "$report" ] && [ ! -e "$work/reports/shard-$i-of-$shards.done" ] || continue
        jobid=$(squeue -h -j "${job}_$i" -t R -o %A 2>/dev/null)
        [ -n "$jobid" ] || continue
        for pid in $(scontrol listpids "$jobid" 2>/dev/null | awk 'NR > 1 { print $1 }'); do
            if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = qrfconvert ]; then
                kill -KILL "$pid" && victim=$i
            fi
        done
        [ -n "$victim" ] && break 2
    done
    sleep 0.05
done
[ -n "$victim" ] || fail "no task could be caught mid-shard to be killed"
done_before=$(wc -l <"$work/reports/shard-$victim-of-$shards.jsonl")
phase "killed shard $victim's qrfconvert after $done_before reported inputs"
wait_for_job "$job"
phase "array ended"

unfinished=$("$src/examples/slurm/unfinished-shards" "$work/reports" $shards)
[ "$unfinished" = "$victim" ] || fail "unfinished-shards named '$unfinished', expected the killed shard $victim"
rerun=$(submit "$unfinished") || fail "sbatch refused the resubmission"
wait_for_job "$rerun"
phase "shard $victim resubmitted and ended"
"$src/examples/slurm/unfinished-shards" "$work/reports" $shards &&
    fail "a shard is still unfinished after the resubmission"

check_outputs_match "$work" "$work/qrf"
check_merged_report "$qrfconvert" "$work" "$work"/reports/shard-*-of-$shards.jsonl
phase "PASS"
