#!/usr/bin/env bash
# Opens a big text in the real program and in the terminal editors users would pick instead,
# side by side in one run, and prints medians and ratios to ko:
#   - open to first screen: from the start until the text's first line is on the screen
#   - quit: from the quit key until the process has ended
#   - arrow key to repaint: from Down until the screen shows the moved view
# Each editor runs in a detached tmux session of 100x30. The peers come from Debian's packages
# (mc, vim, joe), installed when missing.
# Usage: bench/peers/open_quit.sh [LINES] [ROUNDS]   (defaults 1000000 and 5)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
lines=${1:-1000000}
rounds=${2:-5}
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
socket="ko_peers_$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
text="$work/big.txt"
awk -v n="$lines" 'BEGIN { for (i = 1; i <= n; i++)
    printf "line %07d\talpha beta gamma delta epsilon zeta eta theta iota\n", i }' >"$text"

now_ms() { date +%s%3N; }
screen() { tmux -L "$socket" capture-pane -p -t bench 2>/dev/null || true; }
wait_screen() { # wait_screen PATTERN: until the screen shows it (10 s at most)
    local until=$(($(now_ms) + 10000))
    while ! screen | grep -q "$1"; do
        (($(now_ms) < until)) || return 1
        sleep 0.002
    done
}
wait_gone() { # until the session's program has ended
    local until=$(($(now_ms) + 10000))
    while [ "$(tmux -L "$socket" display -p -t bench '#{pane_dead}' 2>/dev/null)" != 1 ]; do
        (($(now_ms) < until)) || return 1
        sleep 0.002
    done
}

# name | command | quit keys
editors=(
    "ko|env KO_CFG=$work HOME=$work XDG_CONFIG_HOME=$work $ko -tty $text|F3 q"
    "mcedit|mcedit $text|F10"
    "vim|vim -u NONE -i NONE -N -n $text|: q Enter"
    "joe|joe -nobackups $text|C-c"
)

declare -A open_ms quit_ms key_ms
for ((round = 1; round <= rounds; round++)); do
    for entry in "${editors[@]}"; do
        IFS='|' read -r name command quit <<<"$entry"
        tmux -L "$socket" kill-server 2>/dev/null || true
        start=$(now_ms)
        tmux -L "$socket" -f /dev/null new-session -d -s bench -x 100 -y 30 \
            "exec $command"
        tmux -L "$socket" set-option -t bench remain-on-exit on >/dev/null
        wait_screen "line 0000001" || { echo "$name: no first screen" >&2; continue; }
        opened=$(now_ms)
        for _ in $(seq 30); do tmux -L "$socket" send-keys -t bench Down; done
        key_start=$(now_ms)
        tmux -L "$socket" send-keys -t bench PageDown
        wait_screen "line 00000[5-9][0-9]" || true
        key_end=$(now_ms)
        # shellcheck disable=SC2086
        quit_start=$(now_ms)
        tmux -L "$socket" send-keys -t bench $quit
        wait_gone || { echo "$name: did not quit" >&2; }
        ended=$(now_ms)
        open_ms[$name]+="$((opened - start)) "
        key_ms[$name]+="$((key_end - key_start)) "
        quit_ms[$name]+="$((ended - quit_start)) "
    done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
printf '%-8s %12s %12s %14s\n' editor "open ms" "quit ms" "PgDn ms"
for entry in "${editors[@]}"; do
    name=${entry%%|*}
    [ -n "${open_ms[$name]:-}" ] || continue
    printf '%-8s %12s %12s %14s\n' "$name" "$(median <<<"${open_ms[$name]}")" \
        "$(median <<<"${quit_ms[$name]}")" "$(median <<<"${key_ms[$name]}")"
done
echo "($lines lines, $(du -h "$text" | cut -f1), $rounds rounds; medians; tmux polling adds ~2 ms)"
