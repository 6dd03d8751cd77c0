#!/usr/bin/env bash
# Opens a big text in the real program and in the terminal editors users would pick instead,
# side by side in one run, and prints medians and ratios to ko:
#   - open to first screen: from the start until the text's first line is on the screen
#   - loaded: from the start until the editor has used no CPU for 100 ms (an editor may show
#     its first screen before it has read the whole text; the keys are sent after this)
#   - quit: from the quit key until the process has ended
#   - arrow key to repaint: from Down until the screen shows the moved view
#   - peak memory (time -v) as a multiple of the file size
# Each editor runs in a detached tmux session of 100x30 with a server of its own per round (a
# socket in the work folder): a server being shut down is never reused by the next round. The
# peers come from Debian's packages (mc, vim, joe), installed when missing.
# Usage: bench/peers/open_quit.sh [LINES] [ROUNDS] [EDITORS]
#   (defaults 1000000, 5 and "ko mcedit vim joe")
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
lines=${1:-1000000}
rounds=${2:-5}
only=${3:-ko mcedit vim joe}
unset TMUX
ko="$here/build/release/bin/ko"
[ -x "$ko" ] || "$here/scripts/build.sh" release >/dev/null

need=()
for p in mc vim joe tmux; do
    command -v "$p" >/dev/null || need+=("$p")
done
if ((${#need[@]})); then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${need[@]}" \
        >/dev/null
fi

work=$(mktemp -d)
socket="$work/none"
stop_server() { # until the round's server has gone
    tmux -S "$socket" kill-server 2>/dev/null || true
    while tmux -S "$socket" has-session 2>/dev/null; do sleep 0.01; done
    rm -f "$socket"
}
trap 'stop_server; rm -rf "$work"' EXIT
text="$work/big.txt"
awk -v n="$lines" 'BEGIN { for (i = 1; i <= n; i++)
    printf "%sline %07d\talpha beta gamma delta epsilon zeta eta theta iota\n",
           (i % 4 == 0 ? "\t" : ""), i }' >"$text"
bytes=$(stat -c %s "$text")

now_ms() { date +%s%3N; }
screen() { tmux -S "$socket" capture-pane -p -t bench 2>/dev/null || true; }
wait_screen() { # wait_screen PATTERN: until the screen shows it (10 s at most)
    local until=$(($(now_ms) + 10000))
    while ! screen | grep -q "$1"; do
        (($(now_ms) < until)) || return 1
        sleep 0.002
    done
}
wait_gone() { # until the session's program has ended
    local until=$(($(now_ms) + 10000))
    while [ "$(tmux -S "$socket" display -p -t bench '#{pane_dead}' 2>/dev/null)" != 1 ]; do
        (($(now_ms) < until)) || return 1
        sleep 0.002
    done
}
loaded_at=0
wait_loaded() { # until the editor has used no CPU for 100 ms; loaded_at: its last CPU use
    local pane pid used last="" still=0
    pane=$(tmux -S "$socket" display -p -t bench '#{pane_pid}')
    pid=$(pgrep -P "$pane" | head -n 1 || true)
    [ -n "$pid" ] || pid=$pane
    loaded_at=$(now_ms)
    while (($(now_ms) - loaded_at < 100)); do
        used=$(cut -d ' ' -f 1 "/proc/$pid/schedstat" 2>/dev/null || echo gone)
        if [ "$used" != "$last" ]; then
            last=$used
            loaded_at=$(now_ms)
        fi
        sleep 0.002
    done
}

# name | command | quit keys
editors=(
    "ko|$ko -tty $text|F3 q"
    "mcedit|mcedit $text|F10"
    "vim|vim -u NONE -i NONE -N -n $text|: q Enter"
    "joe|joe -nobackups $text|C-c"
)

declare -A open_ms loaded_ms quit_ms key_ms peak
for ((round = 1; round <= rounds; round++)); do
    for entry in "${editors[@]}"; do
        IFS='|' read -r name command quit <<<"$entry"
        [[ " $only " == *" $name "* ]] || continue
        socket="$work/tmux.$round.$name"
        rm -f "$work/time.txt"
        start=$(now_ms)
        # One client call creates the session and keeps its pane once the program has ended.
        # A fresh home each round: an editor that remembers the last position must not reopen there.
        mkdir -p "$work/home.$round.$name"
        tmux -S "$socket" -f /dev/null new-session -d -s bench -x 100 -y 30 \
            "cd $work/home.$round.$name && HOME=$work/home.$round.$name KO_CFG=$work/home.$round.$name XDG_CONFIG_HOME=$work/home.$round.$name exec /usr/bin/time -f %M -o $work/time.txt $command" \; \
            set-option -t bench remain-on-exit on >/dev/null
        if ! wait_screen "line 0000001"; then
            echo "$name: no first screen" >&2
            stop_server
            continue
        fi
        opened=$(now_ms)
        wait_loaded
        for _ in $(seq 30); do tmux -S "$socket" send-keys -t bench Down; done
        key_start=$(now_ms)
        tmux -S "$socket" send-keys -t bench PageDown
        wait_screen "line 00000[4-9][0-9]" || true
        key_end=$(now_ms)
        quit_start=$(now_ms)
        # shellcheck disable=SC2086 # the quit keys are separate words
        tmux -S "$socket" send-keys -t bench $quit
        wait_gone || { echo "$name: did not quit" >&2; }
        ended=$(now_ms)
        stop_server
        peak[$name]+="$(tail -n 1 "$work/time.txt") "
        open_ms[$name]+="$((opened - start)) "
        loaded_ms[$name]+="$((loaded_at - start)) "
        key_ms[$name]+="$((key_end - key_start)) "
        quit_ms[$name]+="$((ended - quit_start)) "
    done
done

# stats: "min median max" of the numbers on stdin
stats() { tr ' ' '\n' | grep -v '^$' | sort -n |
    awk '{ a[NR] = $1 } END { printf "%s %s %s", a[1], a[int((NR + 1) / 2)], a[NR] }'; }
median() { stats | awk '{ print $2 }'; }
printf '%-8s %18s %18s %18s %18s %18s\n' editor "open ms" "loaded ms" "quit ms" "PgDn ms" \
    "peak x file"
printf '%-8s %18s %18s %18s %18s %18s\n' "" "min/med/max" "min/med/max" "min/med/max" \
    "min/med/max" "min/med/max"
for entry in "${editors[@]}"; do
    name=${entry%%|*}
    [ -n "${open_ms[$name]:-}" ] || continue
    peak_x=""
    for kb in ${peak[$name]}; do peak_x+="$(awk -v k="$kb" -v b="$bytes" 'BEGIN { printf "%.2f", k * 1024 / b }') "; done
    printf '%-8s %18s %18s %18s %18s %18s\n' "$name" "$(stats <<<"${open_ms[$name]}" | tr ' ' /)" \
        "$(stats <<<"${loaded_ms[$name]}" | tr ' ' /)" "$(stats <<<"${quit_ms[$name]}" | tr ' ' /)" "$(stats <<<"${key_ms[$name]}" | tr ' ' /)" \
        "$(stats <<<"$peak_x" | tr ' ' /)"
done
if [ -n "${open_ms[ko]:-}" ]; then
    ko_open=$(median <<<"${open_ms[ko]}")
    for entry in "${editors[@]}"; do
        name=${entry%%|*}
        if [ "$name" = ko ] || [ -z "${open_ms[$name]:-}" ]; then continue; fi
        awk -v k="$ko_open" -v p="$(median <<<"${open_ms[$name]}")" -v n="$name" \
            -v kl="$(median <<<"${loaded_ms[ko]}")" -v pl="$(median <<<"${loaded_ms[$name]}")" \
            'BEGIN { printf "open: ko / %s = %.2f, loaded: %.2f\n", n, (p > 0 ? k / p : 0),
                     (pl > 0 ? kl / pl : 0) }'
    done
fi
echo "($lines lines, $(du -h "$text" | cut -f1), $rounds rounds; tmux polling adds ~2 ms)"
