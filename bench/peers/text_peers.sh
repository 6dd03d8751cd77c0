#!/usr/bin/env bash
# The whole-text work of the terminal program on a million lines (64 MB) beside the tools
# that do only that work, in one run of paired rounds (release build, from the page cache):
#   - load: a batch run with an empty script (the whole text read into the store) beside
#     `cat FILE > /dev/null`, and beside `dd` reading the file into one fresh buffer of its
#     size: the floor of any editor that holds the text in its own memory, as the kernel must
#     give it those pages (cat reads into one small buffer again and again)
#   - expression replace-all of "[0-9]+" by "N" and the save, as a batch run, beside
#     `sed -E -i`, with the peak memory as a multiple of the file; the run fails when the
#     saved text is not sed's, byte for byte (every fourth line starts with a TAB and every
#     line holds one behind the number)
#   - the save through Ctrl+S until "saved" (bench/peers/pty_drive.py) beside cp + fsync
# Wall and processor milliseconds (user + system) are medians; the ratios are ko ÷ peer.
# Usage: bench/peers/text_peers.sh [ROUNDS]   (default 5)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-5}
ko="$here/build/release/bin/ko"
[ -x "$ko" ] || "$here/scripts/build.sh" release >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/ko_text_peers.XXXXXX")
trap 'rm -rf "$work"' EXIT
export KO_CFG=$work HOME=$work XDG_CONFIG_HOME=$work
unset TMUX

text="$work/million.txt"
awk -v n=1000000 'BEGIN { for (i = 1; i <= n; i++)
    printf "%sline %07d\talpha beta gamma delta epsilon zeta eta theta iota\n",
           (i % 4 == 0 ? "\t" : ""), i }' >"$text"
bytes=$(stat -c %s "$text")
: >"$work/empty.script"
printf 'REPLSTR\n?find:r*\n?text:[0-9]+\n?text:N\n!save\n' >"$work/replace.script"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now_ms() { date +%s%3N; }
# Processor times come in 10 ms steps: a peer that took less than one step has no ratio.
ratio() { if [ "$2" -eq 0 ]; then echo "(under 10 ms)"; else echo "scale=2; $1 / $2" | bc; fi; }

# run NAME COMMAND...: one timed run; appends wall ms, processor ms and peak KB.
run() {
    local name=$1 start
    shift
    start=$(now_ms)
    /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" </dev/null >/dev/null 2>"$work/err" ||
        { echo "$name failed:"; cat "$work/err"; exit 1; }
    echo $(($(now_ms) - start)) >>"$work/$name.wall"
    awk '{ printf "%.0f\n", ($1 + $2) * 1000 }' "$work/time" >>"$work/$name.cpu"
    awk '{ print $3 }' "$work/time" >>"$work/$name.peak"
}

show() { # TITLE KO PEER
    local kw kc pw pc kp
    kw=$(median <"$work/$2.wall")
    kc=$(median <"$work/$2.cpu")
    pw=$(median <"$work/$3.wall")
    pc=$(median <"$work/$3.cpu")
    kp=$(median <"$work/$2.peak")
    printf '%-22s ko %5s / %5s ms  %-5s %5s / %5s ms  ratio wall %s, processor %s; ko peak %s x file\n' \
        "$1" "$kw" "$kc" "$3" "$pw" "$pc" "$(ratio "$kw" "$pw")" "$(ratio "$kc" "$pc")" \
        "$(echo "scale=2; $kp * 1024 / $bytes" | bc)"
}

cat "$text" >/dev/null
rm -f "$work"/*.wall "$work"/*.cpu "$work"/*.peak
for ((r = 1; r <= rounds; r++)); do
    run ko_load "$ko" -q -x "$work/empty.script" "$text"
    run cat cat "$text"
    run dd dd if="$text" of=/dev/null bs="$bytes" count=1 status=none
    cp "$text" "$work/ko.txt"
    run ko_replace "$ko" -q -x "$work/replace.script" "$work/ko.txt"
    cp "$text" "$work/sed.txt"
    run sed sed -E -i 's/[0-9]+/N/g' "$work/sed.txt"
    # A replace that is fast but wrong is no result: the saved text must be sed's, byte for byte.
    cmp "$work/ko.txt" "$work/sed.txt" >"$work/cmp" ||
        { echo "replace: ko's output differs from sed's: $(head -1 "$work/cmp")"; exit 1; }
done
echo "== a million lines, $bytes bytes (wall / processor, medians of $rounds paired rounds)"
show "whole text loaded" ko_load cat
show "whole text loaded" ko_load dd
show "replace [0-9]+ by N" ko_replace sed
echo "replace: the same bytes as sed in every round"
rm -f "$work/ko.txt" "$work/sed.txt"
echo "-- the save through the key beside cp + fsync (milliseconds)"
# In turns, a round of each, so that both meet the disk in the same state.
for ((r = 0; r < rounds; r++)); do
    python3 "$here/bench/peers/pty_drive.py" "$text" 1 keys "ko=$ko -tty"
    python3 "$here/bench/peers/pty_drive.py" "$text" 1 cp
done >"$work/drive.txt"
python3 "$here/bench/peers/pty_drive.py" summary "$work/drive.txt" | grep -E 'save|cp|^ *(editor|name)' || true
