#!/usr/bin/env bash
# Every speed and memory figure of the terminal program beside the editor users would pick
# instead, in one run (release build, ROUNDS fresh processes per editor and measurement):
#   - open a million lines to the first screen, peak memory and quit (ko, mcedit, vim, joe),
#     once through tmux (bench/peers/open_quit.sh) and once through a pseudo-terminal
#   - keys to repaint, a burst of 50 characters and the save (ko and vim) against cp + fsync
#   - the window mode's first screen beside the terminal mode's (under Xvfb)
#   - typing in the middle of a 10 MB line (the typing benchmark of ko_bench)
#   - open, peak memory and quit of ten million lines (ko and vim), when the disk has room
# Usage: bench/peers/side_by_side.sh [ROUNDS] [BIG_LINES]   (defaults 5 and 10000000; 0 skips)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-5}
big_lines=${2:-10000000}
ko="$here/build/release/bin/ko"
bench="$here/build/release/bench/ko_bench"
if [ ! -x "$ko" ] || [ ! -x "$bench" ]; then "$here/scripts/build.sh" release >/dev/null; fi
drive() { python3 "$here/bench/peers/pty_drive.py" "$@"; }
unset TMUX

need=()
for p in mc vim joe tmux xvfb-run; do command -v "$p" >/dev/null || need+=("$p"); done
if ((${#need[@]})); then
    need=("${need[@]/xvfb-run/xvfb}")
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${need[@]}" >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ko_side_by_side.XXXXXX")
trap 'rm -rf "$work"' EXIT
results="$work/results.txt"

# make_text FILE LINES: about 57 bytes a line, every fourth line indented by a TAB.
make_text() {
    awk -v n="$2" 'BEGIN { for (i = 1; i <= n; i++)
        printf "%sline %07d\talpha beta gamma delta epsilon zeta eta theta iota\n",
               (i % 4 == 0 ? "\t" : ""), i }' >"$1"
}

million="$work/million.txt"
make_text "$million" 1000000
echo "== a million lines, $(stat -c %s "$million") bytes"
echo "-- through tmux"
"$here/bench/peers/open_quit.sh" 1000000 "$rounds"

ko_tty="ko=$ko -tty"
vim="vim=vim -u NONE -i NONE -N -n"
{
    drive "$million" "$rounds" open "$ko_tty" "mcedit=mcedit" "$vim" "joe=joe -nobackups" |
        sed 's/^\([^ ]*\) \([^ ]*\) /\1 \2@1M /'
    # The saves and the copy in turns, a round of each, so that all meet the disk alike.
    for ((r = 0; r < rounds; r++)); do
        drive "$million" 1 keys "$ko_tty" "$vim"
        drive "$million" 1 cp
    done
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        python3 "$here/bench/peers/pty_drive.py" "$million" "$rounds" idle "window=$ko" \
        "terminal=$ko -tty"
} >>"$results"
echo "million.txt bytes $(stat -c %s "$million")" >"$work/sizes.txt"
rm -f "$million"

if [ "$big_lines" -gt 0 ]; then
    avail_kb=$(df -k --output=avail "$work" | tail -n 1)
    if [ "$avail_kb" -gt $((big_lines * 58 * 2 / 1024)) ]; then
        big="$work/big.txt"
        make_text "$big" "$big_lines"
        echo "big.txt bytes $(stat -c %s "$big")" >>"$work/sizes.txt"
        drive "$big" "$rounds" open "$ko_tty" "$vim" |
            sed 's/^\([^ ]*\) \([^ ]*\) /\1 \2@big /' >>"$results"
        rm -f "$big"
    else
        echo "(not enough room in $work for $big_lines lines: skipped)"
    fi
fi

echo "-- through a pseudo-terminal (milliseconds; peak as a multiple of the file size)"
cat "$work/sizes.txt"
drive summary "$results"
echo "-- typing in a 10 MB line (ko_bench)"
"$bench" --benchmark_filter='TenMegabyteLine|SaveMillionLines' 2>&1 | grep -E '^BM_|per|us' || true
