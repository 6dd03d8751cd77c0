#!/bin/bash
# Opens a text of a million lines (about 57 MiB, every fourth line indented by a TAB) in the
# terminal program inside tmux (100 x 30), then quits it. Prints, per round, the time from the
# start to the first screen showing the text, the time from the quit key to the end of the
# process, and the peak memory (time -v) as a multiple of the file size.
#
#   bench/open_quit.sh PROGRAM [LINES] [ROUNDS]
set -euo pipefail
program=$(realpath "$1")
lines=${2:-1000000}
rounds=${3:-3}
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 77; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 77; }

dir=$(mktemp -d)
session=ko_open_quit_$$
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$dir"' EXIT
text="$dir/million.txt"
awk -v n="$lines" 'BEGIN {
    split("alpha bravo charlie delta echo foxtrot golf hotel india juliet", w, " ")
    for (i = 1; i <= n; i++) {
        s = (i % 4 == 0 ? "\t" : "") "line " i ":"
        for (k = 0; length(s) < 56; k++) s = s " " w[(i + k) % 10 + 1]
        print s
    }
}' > "$text"
bytes=$(stat -c %s "$text")

now() { date +%s%N; }
screen() { tmux capture-pane -p -t "$session" 2>/dev/null || true; }

echo "file: $lines lines, $bytes bytes"
for round in $(seq "$rounds"); do
    rm -f "$dir/time.txt"
    start=$(now)
    tmux new-session -d -s "$session" -x 100 -y 30 \
        "cd $dir && HOME=$dir XDG_CONFIG_HOME=$dir /usr/bin/time -v -o $dir/time.txt $program $text"
    until screen | grep -q "line 1:"; do sleep 0.002; done
    shown=$(now)
    sleep 0.3
    tmux send-keys -t "$session" F3
    until screen | grep -q "FILE: Quit"; do sleep 0.002; done
    asked=$(now)
    tmux send-keys -t "$session" q
    while tmux has-session -t "$session" 2>/dev/null; do sleep 0.002; done
    ended=$(now)
    peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/time.txt")
    awk -v o="$(( (shown - start) / 1000 ))" -v q="$(( (ended - asked) / 1000 ))" \
        -v kb="$peak_kb" -v b="$bytes" -v r="$round" 'BEGIN {
        printf "round %d: open %.1f ms, quit %.1f ms, peak %.1f MiB = %.2f x the file\n",
               r, o / 1000, q / 1000, kb / 1024, kb * 1024 / b }'
done
