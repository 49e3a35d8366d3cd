#!/usr/bin/env bash
# Times checkdigit-batch in each mode on 10^6 and 10^7 random codes of 8 to 20 characters, read
# from a file and from a pipe, against `wc -l` and `cat` on the same input, and on 10^6 codes
# against an awk script that computes the same check characters. Every command of a size runs
# once a round, in turn, so that a drift in the machine's speed touches all alike; each figure is
# the median of the rounds, in CPU time (user and system, of every process of the command) and
# in wall time. --check reads the codes with their check characters appended, one byte a line
# more; the output goes to /dev/null.
#
# usage: bench/batch_benchmark.sh [CHECKDIGIT_BATCH [RUNS]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
batch=$(realpath "${1:-build/release/checkdigit-batch}")
runs=${2:-11}
export LC_ALL=C

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

codes_of_size() { # writes $1 random codes
    awk -v n="$1" -f "$here/random_codes.awk"
}

ratio() { # the ratio of two figures of the table in $1: NAME COLUMN NAME
    awk -v a="$2" -v column="$3" -v b="$4" \
        '$1 == a { x = $column } $1 == b { y = $column } END { printf "%.2f", x / y }' "$1"
}

for codes_count in 1000000 10000000; do
    codes=$work/codes.txt
    checked=$work/checked.txt
    codes_of_size "$codes_count" >"$codes"
    "$batch" -a "$codes" >"$checked"
    commands=(
        "wc_file=wc -l '$codes'"
        "cat_file=cat '$codes'"
        "batch_file='$batch' '$codes'"
        "append_file='$batch' -a '$codes'"
        "check_file='$batch' -c '$checked'"
        "wc_pipe=cat '$codes' | wc -l"
        "batch_pipe=cat '$codes' | '$batch'"
        "append_pipe=cat '$codes' | '$batch' -a"
        "check_pipe=cat '$checked' | '$batch' -c"
    )
    if [ "$codes_count" -eq 1000000 ]; then
        # The yardstick must agree with the tool, or the comparison means nothing.
        if ! cmp -s <("$batch" "$codes") <(awk -f "$here/check_digit.awk" "$codes"); then
            echo "checkdigit-batch and the awk script disagree on $codes" >&2
            exit 1
        fi
    fi
    table=$work/table.txt
    python3 "$here/median_times.py" "$runs" "${commands[@]}" >"$table"
    if [ "$codes_count" -eq 1000000 ]; then
        # The slow awk script runs a third as often: its median is steady enough.
        python3 "$here/median_times.py" $(((runs + 2) / 3)) \
            "awk_file=awk -f '$here/check_digit.awk' '$codes'" >>"$table"
    fi

    echo "$(wc -c <"$codes") bytes, $codes_count codes; median of $runs runs:"
    printf '  %-12s %9s %9s\n' command "CPU ms" "wall ms"
    while read -r name cpu wall; do
        printf '  %-12s %9s %9s\n' "$name" "$cpu" "$wall"
    done <"$table"
    for column in 2 3; do
        kind=$([ "$column" -eq 2 ] && echo CPU || echo wall)
        echo "  $kind time ratios:"
        echo "    checkdigit-batch / wc -l, from the file:        $(ratio "$table" batch_file "$column" wc_file)"
        echo "    checkdigit-batch / wc -l, from a pipe:          $(ratio "$table" batch_pipe "$column" wc_pipe)"
        echo "    --append / default, from the file and a pipe:   $(ratio "$table" append_file "$column" batch_file)" \
            "$(ratio "$table" append_pipe "$column" batch_pipe)"
        echo "    --check / default, from the file and a pipe:    $(ratio "$table" check_file "$column" batch_file)" \
            "$(ratio "$table" check_pipe "$column" batch_pipe)"
        if [ "$codes_count" -eq 1000000 ]; then
            echo "    awk script / checkdigit-batch, from the file:   $(ratio "$table" awk_file "$column" batch_file)"
        fi
    done
done
