#!/usr/bin/env bash
# Replace every "alpha" by "omega" in a big text and save it, as one batch run of the real
# program beside `sed -i` and `vim -es`, in one run: wall time, processor time (user and
# system: steadier than the wall time on a busy machine), peak memory (maximum resident set)
# and whether the three results are the same bytes.
# Usage: bench/batch_replace.sh [LINES] [ROUNDS]   (defaults 1000000 and 3; medians are shown)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
lines=${1:-1000000}
rounds=${2:-3}
ko="$here/build/release/bin/ko"
[ -x "$ko" ] || "$here/scripts/build.sh" release >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text="$work/big.txt"
awk -v n="$lines" 'BEGIN { for (i = 1; i <= n; i++)
    printf "line %07d alpha beta gamma delta epsilon alpha zeta eta theta\n", i }' >"$text"
bytes=$(stat -c %s "$text")
cat >"$work/script" <<'SCRIPT'
REPLSTR
?find:*
?text:alpha
?text:omega
!save
SCRIPT

# name | command (FILE stands for the copy being edited)
tools=(
    "ko|env KO_CFG=$work HOME=$work XDG_CONFIG_HOME=$work $ko -q -x $work/script FILE"
    "sed|sed -i s/alpha/omega/g FILE"
)
if command -v vim >/dev/null; then
    tools+=("vim|vim -u NONE -i NONE -N -n -es -c %s/alpha/omega/g -c wq FILE")
fi

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%d lines, %.1f MB\n' "$lines" "$(echo "$bytes / 1000000" | bc -l)"
printf '%-5s %10s %10s %12s %10s  %s\n' tool "seconds" "cpu s" "peak MB" "x file" "result"
reference=""
for entry in "${tools[@]}"; do
    name=${entry%%|*}
    command=${entry#*|}
    : >"$work/seconds"
    : >"$work/cpu"
    : >"$work/peak"
    for ((r = 1; r <= rounds; r++)); do
        cp "$text" "$work/copy.txt"
        run=${command//FILE/$work/copy.txt}
        # GNU time: elapsed seconds, the maximum resident set in kilobytes, user and system
        # seconds.
        /usr/bin/time -f '%e %M %U %S' -o "$work/time" $run </dev/null >/dev/null \
            2>"$work/err" || { echo "$name failed:"; cat "$work/err"; exit 1; }
        read -r seconds peak_kb user system <"$work/time"
        echo "$seconds" >>"$work/seconds"
        echo "$user + $system" | bc -l >>"$work/cpu"
        echo "$peak_kb" >>"$work/peak"
    done
    sum=$(md5sum <"$work/copy.txt" | cut -d' ' -f1)
    [ -n "$reference" ] || reference=$sum
    same=$([ "$sum" = "$reference" ] && echo "same bytes" || echo "DIFFERENT bytes")
    seconds=$(median <"$work/seconds")
    cpu=$(median <"$work/cpu")
    peak_mb=$(echo "$(median <"$work/peak") / 1024" | bc -l)
    printf '%-5s %10s %10.2f %12.1f %10.2f  %s\n' "$name" "$seconds" "$cpu" "$peak_mb" \
        "$(echo "$peak_mb * 1048576 / $bytes" | bc -l)" "$same"
done
