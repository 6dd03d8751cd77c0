#!/bin/bash
# The first screen of a sparse file of 5 GiB (64 KiB of data at its end) in the hex editor,
# side by side with hexedit when it is installed: each program runs inside tmux (100 x 30);
# per round the time from the start to the first screen showing the hex header, and the peak
# memory (time -v), which must not grow with the file.
#
#   bench/hex_first_screen.sh PROGRAM [ROUNDS]     (PROGRAM: the built "ko" or "ya")
set -euo pipefail
program=$(realpath "$1")
rounds=${2:-3}
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 77; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 77; }

dir=$(mktemp -d)
session=ko_hex_first_$$
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$dir"' EXIT
file="$dir/sparse.bin"
truncate -s 5G "$file"
head -c 65536 /dev/urandom | dd of="$file" bs=65536 seek=$(( (5 * 1024 * 1024 * 1024 - 65536) / 65536 )) conv=notrunc status=none

now() { date +%s%N; }
screen() { tmux capture-pane -p -t "$session" 2>/dev/null || true; }

# measure NAME MARKER QUIT-KEYS COMMAND...: starts the command, waits for MARKER on the screen.
measure() {
    local name=$1 marker=$2 quit=$3
    shift 3
    for round in $(seq "$rounds"); do
        rm -f "$dir/time.txt"
        start=$(now)
        tmux new-session -d -s "$session" -x 100 -y 30 \
            "cd $dir && HOME=$dir XDG_CONFIG_HOME=$dir KO_CFG=$dir TERM=xterm-256color /usr/bin/time -v -o $dir/time.txt $*"
        until screen | grep -q "$marker"; do sleep 0.002; done
        shown=$(now)
        sleep 0.2
        tmux send-keys -t "$session" $quit
        while tmux has-session -t "$session" 2>/dev/null; do sleep 0.01; done
        peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/time.txt")
        awk -v n="$name" -v o="$(( (shown - start) / 1000 ))" -v kb="$peak_kb" -v r="$round" 'BEGIN {
            printf "%-8s round %d: first screen %.1f ms, peak %.1f MiB\n", n, r, o / 1000, kb / 1024 }'
    done
}

measure ya "Displacement" "F3 q" "$program" -ya "$file"
if command -v hexedit >/dev/null; then
    measure hexedit "00000000" "C-c" hexedit "$file"
fi
