#!/usr/bin/env bash
# Times checkdigit-batch on a file of 10^6 random codes of 8 to 20 characters, read from the
# file and from a pipe, against `wc -l` on the same input and against an awk script that
# computes the same check characters. Runs are interleaved so that a drift in the machine's
# speed touches every command alike; each figure is the median of the runs.
#
# usage: bench/batch_benchmark.sh [CHECKDIGIT_BATCH [RUNS]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
batch=$(realpath "${1:-build/release/checkdigit-batch}")
runs=${2:-21}
export LC_ALL=C

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
codes=$work/codes.txt
awk 'BEGIN {
    srand(20261213)
    alphabet = "*-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    for (n = 0; n < 1000000; n++) {
        length_ = 8 + int(rand() * 13)
        code = ""
        for (i = 0; i < length_; i++) code = code substr(alphabet, 1 + int(rand() * 64), 1)
        print code
    }
}' >"$codes"

# The yardstick must agree with the tool, or the comparison means nothing.
if ! cmp -s <("$batch" "$codes") <(awk -f "$here/check_digit.awk" "$codes"); then
    echo "checkdigit-batch and the awk script disagree on $codes" >&2
    exit 1
fi

names=(batch_file wc_file batch_pipe wc_pipe awk_file)
commands=(
    "\"$batch\" \"$codes\""
    "wc -l \"$codes\""
    "cat \"$codes\" | \"$batch\""
    "cat \"$codes\" | wc -l"
    "awk -f \"$here/check_digit.awk\" \"$codes\""
)
declare -A times
for ((run = 0; run < runs; run++)); do
    for i in "${!names[@]}"; do
        # The slow awk script runs a third as often: its median is steady enough.
        if [ "${names[$i]}" = awk_file ] && ((run % 3 != 0)); then continue; fi
        start=$(date +%s%N)
        sh -c "${commands[$i]}" >/dev/null
        end=$(date +%s%N)
        times[${names[$i]}]+="$(((end - start) / 1000)) "
    done
done

median() { tr ' ' '\n' <<<"${times[$1]}" | sed '/^$/d' | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
declare -A ms
echo "$(wc -c <"$codes") bytes, $(wc -l <"$codes") codes; median wall time of $runs runs:"
for name in "${names[@]}"; do
    ms[$name]=$(median "$name")
    printf '  %-10s %9.1f ms\n' "$name" "$(awk -v us="${ms[$name]}" 'BEGIN { print us / 1000 }')"
done
ratio() { awk -v a="${ms[$1]}" -v b="${ms[$2]}" 'BEGIN { printf "%.2f", a / b }'; }
echo "checkdigit-batch / wc -l, from the file: $(ratio batch_file wc_file)"
echo "checkdigit-batch / wc -l, from a pipe:   $(ratio batch_pipe wc_pipe)"
echo "awk script / checkdigit-batch:           $(ratio awk_file batch_file)"
