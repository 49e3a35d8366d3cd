#!/usr/bin/env bash
# Times checkdigit-batch --column on a semicolon CSV of 10^6 rows and 3 columns (a row number, a
# random code of 8 to 20 characters, a price with a decimal comma) against the same tool on the
# bare column of those codes, in each mode, with `wc -l` on both files for the cost of reading
# them. Every command runs once a round, in turn; each figure is the median of the rounds, in CPU
# time (user and system) and in wall time. The output goes to /dev/null.
#
# usage: bench/table_benchmark.sh [CHECKDIGIT_BATCH [RUNS]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
batch=$(realpath "${1:-build/release-glibc/checkdigit-batch}")
runs=${2:-11}
export LC_ALL=C

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

codes=$work/codes.txt
table=$work/table.csv
awk -v n=1000000 -f "$here/random_codes.awk" >"$codes"
awk 'BEGIN { srand(20270104); print "Nr;Code;Preis" }
     { printf "%d;%s;%d,%02d\n", NR, $0, int(rand() * 100), int(rand() * 100) }' "$codes" >"$table"
checked=$work/checked.txt
checked_table=$work/checked.csv
"$batch" -a "$codes" >"$checked"
awk 'BEGIN { srand(20270104); print "Nr;Code;Preis" }
     { printf "%d;%s;%d,%02d\n", NR, $0, int(rand() * 100), int(rand() * 100) }' "$checked" \
    >"$checked_table"

# The table's column must give what the bare column gives, or the comparison means nothing.
if ! cmp -s <("$batch" "$codes") <("$batch" --column=Code "$table"); then
    echo "checkdigit-batch disagrees with itself on $table" >&2
    exit 1
fi

results=$work/results.txt
python3 "$here/median_times.py" "$runs" \
    "wc_codes=wc -l '$codes'" \
    "wc_table=wc -l '$table'" \
    "codes=$batch '$codes'" \
    "table=$batch --column=Code '$table'" \
    "table_number=$batch --column=2 '$table'" \
    "append_codes=$batch -a '$codes'" \
    "append_table=$batch -a --column=Code '$table'" \
    "check_codes=$batch -c '$checked'" \
    "check_table=$batch -c --column=Code '$checked_table'" >"$results"

ratio() { # the ratio of two figures of the results: NAME COLUMN NAME
    awk -v a="$1" -v column="$2" -v b="$3" \
        '$1 == a { x = $column } $1 == b { y = $column } END { printf "%.2f", x / y }' "$results"
}

echo "$(wc -c <"$table") bytes in the table, $(wc -c <"$codes") in its column; median of $runs runs:"
printf '  %-14s %9s %9s\n' command "CPU ms" "wall ms"
while read -r name cpu wall; do
    printf '  %-14s %9s %9s\n' "$name" "$cpu" "$wall"
done <"$results"
for column in 2 3; do
    kind=$([ "$column" -eq 2 ] && echo CPU || echo wall)
    echo "  $kind time ratios, the table to its bare column:"
    echo "    compute (by name, by number):  $(ratio table "$column" codes) $(ratio table_number "$column" codes)"
    echo "    append, check:                 $(ratio append_table "$column" append_codes) $(ratio check_table "$column" check_codes)"
    echo "    wc -l:                         $(ratio wc_table "$column" wc_codes)"
done
