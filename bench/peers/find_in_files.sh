#!/usr/bin/env bash
# Find in files beside ripgrep and grep, in one run, on a tree this script builds itself: the
# system headers, the documentation and the Python library copied to a scratch folder (links
# and hidden names left out, since neither ko nor the peers follow or search them the same
# way). Per search and tool the median of ROUNDS runs from the page cache, the ratio ko ÷
# peer, and a check that ko finds as many lines as `grep -rnI` (binary files passed over).
# ko is timed in-process (ko_bench's find-in-files benchmark: the same walk and search the
# program runs, with the time until the first entry reached the result list); the peers as
# processes whose output is counted by `wc -l`.
# Usage: bench/peers/find_in_files.sh [ROUNDS]   (default 5; KO_FIND_TREE=DIR keeps the tree
#        built in DIR for the next run)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-5}
bench="$here/build/release/bench/ko_bench"
[ -x "$bench" ] || "$here/scripts/build.sh" release >/dev/null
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

check=0
# measure TITLE RG_ARGS GREP_ARGS WORD [expression]: paired rounds of ko, rg and grep.
measure() {
    local title=$1 rg_args=$2 grep_args=$3 word=$4 expression=${5:-}
    rm -f "$work"/*.wall "$work"/*.cpu "$work"/*.first
    # shellcheck disable=SC2086
    rg $rg_args -- "$word" "$tree" >/dev/null || true # the tree into the page cache
    for ((r = 1; r <= rounds; r++)); do
        ko "$word" $expression
        # shellcheck disable=SC2086
        peer rg rg $rg_args -- "$word" "$tree"
        # shellcheck disable=SC2086
        peer grep grep $grep_args -- "$word" "$tree"
    done
    local w c
    echo "-- $title: \"$word\" (medians of $rounds paired rounds; wall ms / processor ms)"
    for tool in ko rg grep; do
        w=$(median <"$work/$tool.wall")
        c=$(median <"$work/$tool.cpu")
        printf '%-5s %6s / %6s  lines %s' "$tool" "$w" "$c" "$(cat "$work/$tool.count")"
        if [ "$tool" = ko ]; then
            printf '  first entry %s ms\n' "$(median <"$work/ko.first")"
            ko_wall=$w
            ko_cpu=$c
        else
            printf '  ko / %s: wall %s, processor %s\n' "$tool" "$(ratio "$ko_wall" "$w")" \
                "$(ratio "$ko_cpu" "$c")"
        fi
    done
    if [ "$(cat "$work/ko.count")" = "$(cat "$work/grep.count")" ]; then
        echo "ko lists as many lines as grep -rnI"
    else
        echo "ko lists a different number of lines from grep -rnI"
        check=1
    fi
}

measure "fixed string" "-n -F" "-rnIF" static
measure "expression" "-n" "-rnIE" 'def [a-z_]+\(self' expression
exit "$check"
