#!/bin/bash
# The hex compare's next difference beside cmp: two files of 1 GiB (the same text lines as the
# hex search's benchmark) that differ only in their last byte, both read once into the page
# cache. cmp is timed from its start to its report; the program, started as ya inside tmux with
# the second file opened for the compare (Alt+C of ya.key), from the Alt+J that asks for the
# next difference to the status line naming the last byte's offset.
#
#   bench/peers/hex_compare.sh BUILD_DIR [ROUNDS]      (BUILD_DIR: build/release)
set -euo pipefail
build=$(realpath "$1")
rounds=${2:-3}
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 77; }
command -v cmp >/dev/null || { echo "cmp is needed (diffutils)" >&2; exit 77; }

dir=$(mktemp -d)
socket=ko_hex_compare_$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
python3 - "$dir/a.bin" "$dir/b.bin" <<'PY'
import sys
line = b"00000000 the quick brown fox jumps over a lazy dog, again.\r\n"
block = (line * ((1 << 20) // len(line) + 2))
with open(sys.argv[1], "wb") as a, open(sys.argv[2], "wb") as b:
    for n in range(1024):
        start = (n << 20) % len(line)
        chunk = block[start:start + (1 << 20)]
        a.write(chunk)
        if n == 1023:
            chunk = chunk[:-1] + bytes([chunk[-1] ^ 0xFF])
        b.write(chunk)
PY
cat "$dir/a.bin" "$dir/b.bin" > /dev/null
bytes=$(stat -c %s "$dir/a.bin")
last=$((bytes - 1))
last_hex=$(printf '%X' "$last")

now() { date +%s%N; }
screen() { tmux -L "$socket" capture-pane -p -t hc 2>/dev/null || true; }
report() {
    awk -v ns="$2" -v b="$bytes" -v r="$3" -v n="$1" \
        'BEGIN { printf "%-4s round %d: %.3f s, %.2f GB/s per file\n", n, r, ns / 1e9, b / ns }'
}

echo "files: 2 x $bytes bytes, differing at byte $last"
for round in $(seq "$rounds"); do
    start=$(now)
    out=$(cmp "$dir/a.bin" "$dir/b.bin" || true)
    end=$(now)
    case "$out" in *"byte $bytes"*) ;; *) echo "cmp said: $out" >&2; exit 1 ;; esac
    report cmp $((end - start)) "$round"

    socket=ko_hex_compare_$$_$round
    tmux -L "$socket" new-session -d -s hc -x 120 -y 40 \
        "cd $dir && HOME=$dir XDG_CONFIG_HOME=$dir $build/bin/ya a.bin"
    until screen | grep -q "Displacement"; do sleep 0.01; done
    tmux -L "$socket" send-keys -t hc M-c
    until screen | grep -q "File to compare with"; do sleep 0.01; done
    tmux -L "$socket" send-keys -t hc -l "b.bin"
    tmux -L "$socket" send-keys -t hc Enter
    until screen | grep -q "differing:"; do sleep 0.01; done
    sleep 0.2
    start=$(now)
    tmux -L "$socket" send-keys -t hc M-j
    until screen | grep -q "$last($last_hex)"; do sleep 0.002; done
    end=$(now)
    tmux -L "$socket" kill-server
    report ya $((end - start)) "$round"
done
