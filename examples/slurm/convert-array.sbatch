#!/bin/bash
# One task of a Slurm job array converting a list of camera raw files with qrfconvert: task I of the array
# converts shard I of N (the inputs whose output name hashes to I), so N tasks cover the list once.
#
#   sbatch --array=1-N convert-array.sbatch N LIST OUTPUT REPORTS [qrfconvert options...]
#
#   N        the shard count; the array's indices must be 1 to N (shards are numbered from 1)
#   LIST     the inputs, one path a line (find ... -name '*.tif' > LIST); with -0 after REPORTS,
#            NUL-separated (find -print0)
#   OUTPUT   the folder the QRF files go to (qrfconvert -o)
#   REPORTS  a folder for each shard's report, shard-I-of-N.jsonl, and its mark shard-I-of-N.done,
#            written when the shard ran to its end (some files may have failed: see the report)
#
# The shard is the array index itself, never the index counted from the array's first one: a resubmitted
# index (sbatch --array=7 ...) is a one-task array whose first index is 7, and must still take shard 7.
# A rerun of a shard skips the outputs that are already there, so resubmitting a killed task converts only
# what it had not finished. `unfinished-shards REPORTS N` lists the indices to resubmit.
# qrfconvert is taken from $QRFCONVERT (sbatch passes the submitting shell's environment), else from PATH.
#SBATCH --job-name=qrfconvert
#SBATCH --cpus-per-task=4
#SBATCH --output=qrfconvert-%A_%a.out
set -uo pipefail

usage() {
    echo "usage: sbatch --array=1-N $0 N LIST OUTPUT REPORTS [qrfconvert options...]" >&2
    exit 2
}
[ $# -ge 4 ] || usage
shards=$1 list=$2 output=$3 reports=$4
shift 4
case $shards in '' | *[!0-9]* | 0*) echo "convert-array: the shard count must be a number from 1: '$shards'" >&2; usage ;; esac
index=${SLURM_ARRAY_TASK_ID:-}
if [ -z "$index" ]; then
    echo "convert-array: not an array task; submit with sbatch --array=1-$shards" >&2
    exit 2
fi
if [ "$index" -lt 1 ] || [ "$index" -gt "$shards" ]; then
    echo "convert-array: array index $index is outside 1-$shards; submit with --array=1-$shards" \
        "(shards are numbered from 1)" >&2
    exit 2
fi

mkdir -p "$reports" || exit 2
name="shard-$index-of-$shards"
rm -f "$reports/$name.done"
# One conversion per processor Slurm gave the task.
"${QRFCONVERT:-qrfconvert}" --files-from "$list" --shard "$index/$shards" -o "$output" \
    -j "${SLURM_CPUS_PER_TASK:-1}" --report "$reports/$name.jsonl" --quiet "$@"
status=$?
# 0: every input converted or already there; 1: the shard ran through, some inputs failed (their reasons
# are in the report; a rerun would fail them again). Anything else (interrupted, killed, a usage error)
# leaves no mark, so that the task is resubmitted.
if [ $status -eq 0 ] || [ $status -eq 1 ]; then
    echo "$status" >"$reports/$name.done.tmp" && mv -f "$reports/$name.done.tmp" "$reports/$name.done"
fi
exit $status
