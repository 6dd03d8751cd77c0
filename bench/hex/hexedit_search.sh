#!/bin/bash
# The hex search side by side with hexedit: a file of 1 GiB of text lines (the same bytes
# ko_hex_bench searches), read once into the page cache, searched for the absent 8-byte
# pattern "quick f0" (hex 717569636B206630) by hexedit inside tmux, then by ko_hex_bench.
# Prints the seconds and GB/s of each round of hexedit, then the benchmark's own figures.
#
#   bench/hex/hexedit_search.sh KO_HEX_BENCH [ROUNDS]
set -euo pipefail
bench=$(realpath "$1")
rounds=${2:-3}
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 77; }
command -v hexedit >/dev/null || { echo "hexedit is needed (apt-get install hexedit)" >&2; exit 77; }

dir=$(mktemp -d)
socket=ko_hexedit_$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
file="$dir/text.bin"
python3 - "$file" <<'PY'
import sys
line = b"00000000 the quick brown fox jumps over a lazy dog, again.\r\n"
block = (line * ((1 << 20) // len(line) + 2))
with open(sys.argv[1], "wb") as out:
    for n in range(1024):
        start = (n << 20) % len(line)
        out.write(block[start:start + (1 << 20)])
PY
cat "$file" > /dev/null
bytes=$(stat -c %s "$file")

now() { date +%s%N; }
screen() { tmux -L "$socket" capture-pane -p -t he 2>/dev/null || true; }

echo "file: $bytes bytes"
base_socket=$socket
for round in $(seq "$rounds"); do
    socket=${base_socket}_$round
    tmux -L "$socket" new-session -d -s he -x 100 -y 30 "hexedit $file"
    until screen | grep -q "0x0/"; do sleep 0.01; done
    tmux -L "$socket" send-keys -t he "/"
    until screen | grep -q "Hexa string to search"; do sleep 0.01; done
    tmux -L "$socket" send-keys -t he "717569636B206630"
    sleep 0.2
    start=$(now)
    tmux -L "$socket" send-keys -t he Enter
    until screen | grep -q "not found"; do sleep 0.005; done
    end=$(now)
    tmux -L "$socket" kill-server
    awk -v ns=$((end - start)) -v b="$bytes" -v r="$round" \
        'BEGIN { printf "hexedit round %d: %.3f s, %.2f GB/s\n", r, ns / 1e9, b / ns }'
done
"$bench" --benchmark_filter='AbsentInText|ReplaceAll'
