#!/usr/bin/env bash
# The window front end's first screen beside the terminal front end's, in one run under Xvfb
# (release build, a million lines of about 57 bytes): per round a fresh process of each, the
# one to start first alternating, each timed from its start until it has used no CPU for
# 300 ms (the first screen painted and the text read), its peak resident memory up to then,
# its own memory then (the resident set without the clean pages of library files, which the
# window's Qt libraries account for most of: page cache that every Qt program shares)
# and the processor time all its threads used (on a busy machine the time also holds the waits
# for a processor; the processor time does not). Prints the medians, and the medians of the
# ratio and the difference taken round by round (both of a round ran under the same load).
# Usage: bench/peers/window_first_screen.sh [ROUNDS] [LINES]   (defaults 9 and 1000000)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-9}
lines=${2:-1000000}
ko="$here/build/release/bin/ko"
if [ ! -x "$ko" ] || [ ! -f "$here/build/release/bin/ko_window.so" ]; then
    "$here/scripts/build.sh" release >/dev/null
fi
command -v xvfb-run >/dev/null || {
    echo "xvfb-run is missing (Debian package xvfb)" >&2
    exit 1
}
unset TMUX

work=$(mktemp -d "${TMPDIR:-/tmp}/ko_window_first.XXXXXX")
trap 'rm -rf "$work"' EXIT
text="$work/million.txt"
awk -v n="$lines" 'BEGIN { for (i = 1; i <= n; i++)
    printf "%sline %07d\talpha beta gamma delta epsilon zeta eta theta iota\n",
           (i % 4 == 0 ? "\t" : ""), i }' >"$text"
echo "== $lines lines, $(stat -c %s "$text") bytes, $rounds rounds"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    python3 "$here/bench/peers/pty_drive.py" "$text" "$rounds" first "window=$ko" \
    "terminal=$ko -tty" >"$work/results.txt"
echo "-- milliseconds to the settled first screen (idle), processor milliseconds (cpu_ms; idle:cpu"
echo "   in clock ticks), MiB peak (peak_mib) and own (own_mib: anonymous and shared memory)"
python3 "$here/bench/peers/pty_drive.py" summary "$work/results.txt"
echo "-- round by round"
python3 "$here/bench/peers/pty_drive.py" pairs "$work/results.txt" window terminal
