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

# time_tool COMMAND...: the median wall milliseconds and the line count of the last run.
time_tool() {
    : >"$work/times"
    "$@" | wc -l >/dev/null # from the page cache from here on
    for ((r = 1; r <= rounds; r++)); do
        local start
        start=$(now_ms)
        "$@" | wc -l >"$work/count"
        echo $(($(now_ms) - start)) >>"$work/times"
    done
    echo "$(median <"$work/times") $(cat "$work/count")"
}

# time_ko WORD [expression]: median milliseconds, entries and first-entry milliseconds.
time_ko() {
    : >"$work/times"
    : >"$work/first"
    for ((r = 1; r <= rounds; r++)); do
        env KO_BENCH_TREE="$tree" KO_BENCH_WORD="$1" ${2:+KO_BENCH_EXPRESSION=1} \
            "$bench" --benchmark_filter='^BM_FindInFilesTree$' --benchmark_format=csv \
            2>/dev/null | grep '^"BM_FindInFilesTree' >"$work/ko.csv" || true
        # name,iterations,real_time,cpu_time,time_unit,...,entries,first_entry_ms
        awk -F, '{ print $3 }' "$work/ko.csv" >>"$work/times"
        awk -F, '{ print $(NF - 1) }' "$work/ko.csv" >>"$work/first"
        awk -F, '{ print $(NF - 2) }' "$work/ko.csv" >"$work/entries"
    done
    printf '%.0f %.0f %.0f\n' "$(median <"$work/times")" "$(cat "$work/entries")" \
        "$(median <"$work/first")"
}

ratio() { echo "scale=2; $1 / $2" | bc; }

check=0
report() { # NAME KO_LINE RG_LINE GREP_LINE
    read -r ko_ms ko_entries ko_first <<<"$2"
    read -r rg_ms rg_count <<<"$3"
    read -r grep_ms grep_count <<<"$4"
    printf '%-28s ko %6s ms (first entry %s ms)  rg %6s ms  grep %6s ms  ko/rg %5s  ko/grep %5s\n' \
        "$1" "$ko_ms" "$ko_first" "$rg_ms" "$grep_ms" "$(ratio "$ko_ms" "$rg_ms")" \
        "$(ratio "$ko_ms" "$grep_ms")"
    printf '%-28s lines: ko %s  rg %s  grep -rnI %s' "" "$ko_entries" "$rg_count" "$grep_count"
    if [ "$ko_entries" = "$grep_count" ]; then echo "  (same as grep)"; else
        echo "  DIFFERENT from grep"
        check=1
    fi
}

fixed=static
expression='def [a-z_]+\(self'
echo "-- fixed string \"$fixed\""
# The benchmark's csv header names the counters; first_entry_ms is the last column.
report "fixed string" "$(time_ko "$fixed")" "$(time_tool rg -n -F "$fixed" "$tree")" \
    "$(time_tool grep -rnI -F "$fixed" "$tree")"
echo "-- expression \"$expression\""
report "expression" "$(time_ko "$expression" 1)" "$(time_tool rg -n "$expression" "$tree")" \
    "$(time_tool grep -rnIE "$expression" "$tree")"
exit "$check"
