#!/bin/bash
# Insertion and deletion in a sparse file of 5 GiB through the real hex editor in tmux: 16
# bytes inserted at offset 0, 4 bytes deleted at 4 GiB + 10, a search for a pattern that
# straddles the inserted bytes and the file, then the save. The saved file is compared
# with what dd, head and tail build from the original; the save's time (from Ctrl+S to the
# message on the screen) is set beside cp of the same file and a sync of the copy (the save
# syncs too), and the peak memory (time -v) must not grow with the file.
#
#   bench/hex_insert_save.sh PROGRAM     (PROGRAM: the built "ko" or "ya")
set -euo pipefail
program=$(realpath "$1")
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 77; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 77; }

dir=$(mktemp -d)
session=ko_hex_insert_$$
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$dir"' EXIT
file="$dir/sparse.bin"
truncate -s 5G "$file"
# Data at the start, around 4 GiB and at the end; holes between.
head -c 65536 /dev/urandom | dd of="$file" bs=65536 conv=notrunc status=none
head -c 1048576 /dev/urandom | dd of="$file" bs=1048576 seek=4096 conv=notrunc status=none
head -c 65536 /dev/urandom | dd of="$file" bs=65536 seek=$(( (5 * 1024 * 1024 * 1024 - 65536) / 65536 )) conv=notrunc status=none
cp --sparse=always "$file" "$dir/original.bin"

now() { date +%s%N; }
screen() { tmux capture-pane -p -t "$session" 2>/dev/null || true; }
# Waits for a text on the screen; after 120 s the screen is shown and the run ends.
wait_for() {
    local deadline=$(( $(date +%s) + 30 ))
    until screen | grep -qF -- "$1"; do
        if [ "$(date +%s)" -ge "$deadline" ]; then
            echo "waited in vain for \"$1\"; the screen was:" >&2
            screen >&2
            exit 1
        fi
        sleep 0.002
    done
}

inserted=00112233445566778899AABBCCDDEEFF
first_two=$(head -c 2 "$file" | od -An -tx1 | tr -d ' \n' | tr a-f A-F)
delete_at=$(( 4 * 1024 * 1024 * 1024 + 10 ))

tmux new-session -d -s "$session" -x 100 -y 30 \
    "cd $dir && HOME=$dir XDG_CONFIG_HOME=$dir KO_CFG=$dir TERM=xterm-256color /usr/bin/time -v -o $dir/time.txt $program -ya $file"
wait_for "Displacement"
tmux send-keys -t "$session" IC
wait_for ") insert "
tmux send-keys -t "$session" -l "$inserted"
wait_for "Byte: 16(10)"
# The search runs from the start: the pattern's first half was typed, its second is the file's.
tmux send-keys -t "$session" IC C-Home C-f
wait_for "Find HEX pattern"
tmux send-keys -t "$session" -l "EEFF$first_two"
tmux send-keys -t "$session" Enter
wait_for "Byte: 14(0E) - 14(E)"
tmux send-keys -t "$session" F6 b
wait_for "Give byte number"
tmux send-keys -t "$session" -l "$delete_at"
tmux send-keys -t "$session" Enter
wait_for "- $delete_at("
tmux send-keys -t "$session" DC DC DC DC
sleep 0.3
start=$(now)
tmux send-keys -t "$session" C-s
wait_for "File saved"
saved=$(now)
tmux send-keys -t "$session" F3 q
while tmux has-session -t "$session" 2>/dev/null; do sleep 0.01; done

# The save syncs what it wrote before the rename: the copy is synced too.
start_cp=$(now)
cp "$dir/original.bin" "$dir/cp.bin"
sync "$dir/cp.bin"
copied=$(now)
rm -f "$dir/cp.bin"

# What the edits make of the original, built by other tools.
{
    printf '%s' "$inserted" | xxd -r -p
    head -c $(( delete_at - 16 )) "$dir/original.bin"
    tail -c +$(( delete_at - 16 + 4 + 1 )) "$dir/original.bin"
} > "$dir/expected.bin"
if cmp "$file" "$dir/expected.bin"; then same=yes; else same=NO; fi
peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/time.txt")
awk -v s="$(( (saved - start) / 1000 ))" -v c="$(( (copied - start_cp) / 1000 ))" \
    -v kb="$peak_kb" -v same="$same" 'BEGIN {
    printf "save %.1f ms, cp+sync %.1f ms, ratio %.2f; peak %.1f MiB; result equals dd/head/tail: %s\n",
        s / 1000, c / 1000, s / c, kb / 1024, same }'
[ "$same" = yes ]
