#!/usr/bin/env bash
# UTF-8 texts beside ASCII ones and beside vim, in one run (release build, ROUNDS rounds):
#   - the whole text loaded (batch mode, an empty script) for a million lines of UTF-8 with
#     accents and CJK against the same number of bytes of ASCII, alternating: the UTF-8 text
#     should cost validation only; and the same UTF-8 text as UTF-16 (little-endian, with its
#     mark), decoded into a UTF-8 text as it is read
#   - keys in a line of 10,000 CJK characters (Right, End, Home, a typed character) until the
#     repaint settles, ko beside vim, through a pseudo-terminal
# Usage: bench/peers/utf8_side_by_side.sh [ROUNDS]   (default 5)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-5}
ko="$here/build/release/bin/ko"
if [ ! -x "$ko" ]; then "$here/scripts/build.sh" release >/dev/null; fi
command -v vim >/dev/null || {
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq vim >/dev/null
}
work=$(mktemp -d "${TMPDIR:-/tmp}/ko_utf8_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8

utf8="$work/utf8.txt"
ascii="$work/ascii.txt"
utf16="$work/utf16.txt"
python3 - "$utf8" "$ascii" "$utf16" <<'PY'
import sys
lines = []
for i in range(1, 1_000_001):
    lines.append(f"line {i:07d}\tcafé déjà vu naïve — 日本語のテキスト 한국어 текст\n")
data = "".join(lines).encode()
open(sys.argv[1], "wb").write(data)
open(sys.argv[3], "wb").write(b"\xff\xfe" + "".join(lines).encode("utf-16-le"))
# The same number of bytes and lines in ASCII.
per_line = len(data) // 1_000_000
with open(sys.argv[2], "wb") as out:
    for i in range(1, 1_000_001):
        line = f"line {i:07d}\tcafe deja vu naive - nihongo no tekisuto hangug-eo tekst"
        out.write((line[: per_line - 1].ljust(per_line - 1) + "\n").encode())
PY
: >"$work/empty.ko"
echo "== whole text loaded, a million lines: UTF-8 $(stat -c %s "$utf8") bytes, ASCII $(stat -c %s "$ascii") bytes"
load() { # prints milliseconds of `ko -x empty FILE`
    local start end
    start=$(date +%s%N)
    "$ko" -x "$work/empty.ko" -q "$1" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}
u=(); a=(); w=()
for ((r = 0; r < rounds; r++)); do
    a+=("$(load "$ascii")"); u+=("$(load "$utf8")"); w+=("$(load "$utf16")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
mu=$(median "${u[@]}"); ma=$(median "${a[@]}"); mw=$(median "${w[@]}")
echo "load  utf8 median ${mu} us, ascii median ${ma} us, ratio $(awk -v u="$mu" -v a="$ma" 'BEGIN{printf "%.2f", u/a}')"
echo "load  utf16 ($(stat -c %s "$utf16") bytes) median ${mw} us, utf8 median ${mu} us, ratio $(awk -v w="$mw" -v u="$mu" 'BEGIN{printf "%.2f", w/u}')"

wide="$work/wide.txt"
python3 -c "import sys; open(sys.argv[1],'w',encoding='utf-8').write('line 0000001\n' + '日本語テキスト一二三'*1000 + '\n')" "$wide"
echo "== keys in a line of 10,000 CJK characters (milliseconds until the repaint settles)"
python3 "$here/bench/peers/pty_drive.py" "$wide" "$rounds" wide "ko=$ko -tty" \
    "vim=vim -u NONE -i NONE -N -n" >"$work/wide.txt.results"
python3 "$here/bench/peers/pty_drive.py" summary "$work/wide.txt.results"
