#!/usr/bin/env bash
# Find in files beside ripgrep and grep, in one run, on a tree this script builds itself: the
# system headers, the documentation and the Python library copied to a scratch folder (links
# and hidden names left out, since neither ko nor the peers follow or search them the same
# way). Per search and tool the median of ROUNDS runs from the page cache, the ratio ko ÷
# peer, and a check that ko finds as many lines as `grep -rnI` (binary files passed over).
# ko is timed as the program itself (a batch run whose script makes the find in files and
# saves its list, whose entries are counted) and in-process (ko_bench's find-in-files
# benchmark: the same walk and search, with the time until the first entry reached the
# result list); the peers as processes whose output is counted by `wc -l`. Besides the copied
# files the tree holds a few generated ones whose first lines are long (10 KB), so that the
# search meets short lines behind long ones.
# Usage: bench/peers/find_in_files.sh [ROUNDS]   (default 5; KO_FIND_TREE=DIR keeps the tree
#        built in DIR for the next run)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-5}
bench="$here/build/release/bench/ko_bench"
program="$here/build/release/bin/ko"
[ -x "$bench" ] && [ -x "$program" ] || "$here/scripts/build.sh" release >/dev/null
if ! command -v rg >/dev/null; then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq ripgrep >/dev/null
fi
export LC_ALL=C

work=$(mktemp -d "${TMPDIR:-/tmp}/ko_find_in_files.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=${KO_FIND_TREE:-$work/tree}
if [ ! -d "$tree" ]; then
mkdir -p "$tree"
for source in /usr/include /usr/share/doc /usr/lib/python3.[0-9]*; do
    [ -d "$source" ] || continue
    name=$(basename "$source")
    [ -e "$tree/$name" ] && continue
    cp -r --no-dereference "$source" "$tree/$name" 2>/dev/null || true
done
find "$tree" -type l -delete
find "$tree" -mindepth 1 -name '.*' -prune -exec rm -rf {} +
find "$tree" -name __pycache__ -prune -exec rm -rf {} +
mkdir -p "$tree/long"
for ((f = 0; f < 40; f++)); do
    awk -v seed="$f" 'BEGIN {
        srand(seed)
        for (k = 0; k < 3; k++) {
            line = "x = ["
            for (i = 0; i < 1500; i++) line = line int(rand() * 1000000) ","
            print line "0]  # def long_one(self: static"
        }
        for (i = 0; i < 20000; i++) {
            if (i % 50 == 0) print "    def method_" i "(self, a):"
            else print "        value_" i " = a + " i
        }
    }' >"$tree/long/generated_$f.py"
done
fi
files=$(find "$tree" -type f | wc -l)
echo "tree: $(du -sm "$tree" | cut -f1) MB, $files files"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now_ms() { date +%s%3N; }
ratio() { echo "scale=2; $1 / $2" | bc; }

# peer NAME COMMAND...: one run; appends wall ms, processor ms and the line count to NAME's
# files.
peer() {
    local name=$1 start
    shift
    start=$(now_ms)
    /usr/bin/time -f '%U %S' -o "$work/time" "$@" >"$work/out"
    echo $(($(now_ms) - start)) >>"$work/$name.wall"
    awk '{ printf "%.0f\n", ($1 + $2) * 1000 }' "$work/time" >>"$work/$name.cpu"
    wc -l <"$work/out" >"$work/$name.count"
}

# ko WORD [expression]: one run of three searches in the benchmark; appends the mean wall ms,
# processor ms a search (the process's, divided by three), the entries and the ms until the
# first entry was listed.
ko() {
    env KO_BENCH_TREE="$tree" KO_BENCH_WORD="$1" ${2:+KO_BENCH_EXPRESSION=1} \
        /usr/bin/time -f '%U %S' -o "$work/time" \
        "$bench" --benchmark_filter='BM_FindInFilesTree' --benchmark_format=csv \
        2>/dev/null | grep '^"BM_FindInFilesTree' >"$work/ko.csv"
    # name,iterations,real_time,cpu_time,time_unit,...,"entries","first_entry_ms"
    awk -F, '{ printf "%.0f\n", $3 }' "$work/ko.csv" >>"$work/ko.wall"
    awk '{ printf "%.0f\n", ($1 + $2) * 1000 / 3 }' "$work/time" >>"$work/ko.cpu"
    awk -F, '{ print $(NF - 1) }' "$work/ko.csv" >"$work/ko.count"
    awk -F, '{ printf "%.0f\n", $NF }' "$work/ko.csv" >>"$work/ko.first"
}

# program WORD [expression]: one batch run of the program that searches the tree and saves
# the list; appends wall ms and processor ms, and the entries listed.
printf 'x\n' >"$work/empty.txt"
program() {
    local letters=cfs start
    if [ -n "${2:-}" ]; then letters=rcfs; fi
    printf 'FILE_F\n?find:%s\n?text:%s\n?text:*\n?text:%s\n!savelist\n?text:%s\n' \
        "$letters" "$1" "$tree" "$work/list.txt" >"$work/find.ko"
    rm -f "$work/list.txt"
    start=$(now_ms)
    /usr/bin/time -f '%U %S' -o "$work/time" "$program" -q -x "$work/find.ko" "$work/empty.txt"
    echo $(($(now_ms) - start)) >>"$work/program.wall"
    awk '{ printf "%.0f\n", ($1 + $2) * 1000 }' "$work/time" >>"$work/program.cpu"
    grep -c "^$tree/.*([0-9]*):" "$work/list.txt" >"$work/program.count" || true
}

check=0
# measure TITLE RG_ARGS GREP_ARGS WORD [expression]: paired rounds of ko, rg and grep.
measure() {
    local title=$1 rg_args=$2 grep_args=$3 word=$4 expression=${5:-}
    rm -f "$work"/*.wall "$work"/*.cpu "$work"/*.first
    # shellcheck disable=SC2086
    rg $rg_args -- "$word" "$tree" >/dev/null || true # the tree into the page cache
    for ((r = 1; r <= rounds; r++)); do
        program "$word" $expression
        ko "$word" $expression
        # shellcheck disable=SC2086
        peer rg rg $rg_args -- "$word" "$tree"
        # shellcheck disable=SC2086
        peer grep grep $grep_args -- "$word" "$tree"
    done
    local w c
    echo "-- $title: \"$word\" (medians of $rounds paired rounds; wall ms / processor ms)"
    for tool in program ko rg grep; do
        w=$(median <"$work/$tool.wall")
        c=$(median <"$work/$tool.cpu")
        printf '%-7s %6s / %6s  lines %s' "$tool" "$w" "$c" "$(cat "$work/$tool.count")"
        if [ "$tool" = program ]; then
            printf '  (ko -x, the whole process)\n'
            program_wall=$w
            program_cpu=$c
        elif [ "$tool" = ko ]; then
            printf '  first entry %s ms (in-process)\n' "$(median <"$work/ko.first")"
            ko_wall=$w
            ko_cpu=$c
        else
            printf '  ko -x / %s: wall %s, processor %s; in-process: %s, %s\n' "$tool" \
                "$(ratio "$program_wall" "$w")" "$(ratio "$program_cpu" "$c")" \
                "$(ratio "$ko_wall" "$w")" "$(ratio "$ko_cpu" "$c")"
        fi
    done
    for tool in program ko; do
        if [ "$(cat "$work/$tool.count")" = "$(cat "$work/grep.count")" ]; then
            echo "$tool lists as many lines as grep -rnI"
        else
            echo "$tool lists a different number of lines from grep -rnI"
            check=1
        fi
    done
}

measure "fixed string" "-n -F" "-rnIF" static
measure "expression" "-n" "-rnIE" 'def [a-z_]+\(self' expression
exit "$check"
