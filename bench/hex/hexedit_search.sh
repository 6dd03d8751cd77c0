#!/bin/bash
# The hex search side by side with hexedit: a file of 1 GiB of text lines (the same bytes
# ko_hex_bench searches), read once into the page cache, searched for the absent 8-byte
# pattern "quick f0" (hex 717569636B206630) inside tmux by hexedit and by the program started
# as ya, each timed from the Enter that ends the pattern to the "not found" on the screen;
# then ko_hex_bench's own figures (the search alone, and a replace-all of 100,000).
#
#   bench/hex/hexedit_search.sh BUILD_DIR [ROUNDS]      (BUILD_DIR: build/release)
set -euo pipefail
build=$(realpath "$1")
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

# One timed search: PROGRAM, the text of its first screen, its search key, its prompt, and
# the text it shows when the pattern is not there.
timed_search() {
    local name=$1 command=$2 ready=$3 key=$4 prompt=$5 done=$6 round=$7
    socket=ko_hexedit_$$_${name}_$round
    tmux -L "$socket" new-session -d -s he -x 100 -y 30 \
        "cd $dir && HOME=$dir XDG_CONFIG_HOME=$dir $command $file"
    until screen | grep -q "$ready"; do sleep 0.01; done
    tmux -L "$socket" send-keys -t he "$key"
    until screen | grep -q "$prompt"; do sleep 0.01; done
    tmux -L "$socket" send-keys -t he -l "717569636B206630"
    sleep 0.2
    local start end
    start=$(now)
    tmux -L "$socket" send-keys -t he Enter
    until screen | grep -q "$done"; do sleep 0.005; done
    end=$(now)
    tmux -L "$socket" kill-server
    awk -v ns=$((end - start)) -v b="$bytes" -v r="$round" -v n="$name" \
        'BEGIN { printf "%-8s round %d: %.3f s, %.2f GB/s\n", n, r, ns / 1e9, b / ns }'
}

echo "file: $bytes bytes"
for round in $(seq "$rounds"); do
    timed_search hexedit hexedit "0x0/" "/" "Hexa string to search" "not found" "$round"
    timed_search ya "$build/bin/ya" "Displacement" "C-f" "Find HEX pattern" "not found" "$round"
done
"$build/bench/ko_hex_bench" --benchmark_filter='AbsentInText|ReplaceAll'
