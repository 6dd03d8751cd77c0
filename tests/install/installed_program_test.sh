#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and runs what was installed: both program
# names, the manual page, the desktop entry, and the editor in a terminal on a file, with
# the installed data only (no KO_PATH), saving a change.
# Usage: installed_program_test.sh BUILD_DIR
set -euo pipefail
build=$1
tmp=$(mktemp -d)
socket="ko_install_test_$$"
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    # The editor may still be writing its settings as it goes.
    for _ in 1 2 3 4 5; do rm -rf "$tmp" 2>/dev/null && break; sleep 0.2; done
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >/dev/null
root="$tmp/root/usr"
for f in bin/ko bin/ya share/ko/term.cod share/ko/ko.key share/ko/ya.key \
    share/man/man1/ko.1 share/man/man1/ya.1 share/applications/ko.desktop \
    share/icons/hicolor/scalable/apps/ko.svg; do
    [ -e "$root/$f" ] || fail "the installed tree lacks $f"
done
[ "$(readlink "$root/bin/ya")" = ko ] || fail "bin/ya is not a link to ko"
# The page of the menus is the one made from the command table, not its template.
cmp -s "$root/share/ko/help/menus.htm" "$build/bin/help/menus.htm" ||
    fail "share/ko/help/menus.htm is not the page made at the build"

# The program away from its build tree, with a home of its own.
run_installed() {
    env -u KO_PATH -u DISPLAY -u WAYLAND_DISPLAY -u MORVA_TERM HOME="$tmp" KO_CFG="$tmp" \
        KO_ARG="$tmp" XDG_CONFIG_HOME="$tmp" XDG_STATE_HOME="$tmp" "$@"
}
run_installed "$root/bin/ko" -h </dev/null >"$tmp/ko.help" || fail "ko -h ended with $?"
grep -q "^Usage: ko " "$tmp/ko.help" || fail "ko -h shows no usage"
run_installed "$root/bin/ya" -h </dev/null >"$tmp/ya.help" || fail "ya -h ended with $?"
grep -q "^Usage: ya " "$tmp/ya.help" || fail "ya -h shows no usage"

# The window front end is a module of its own under the installed libraries: the program
# itself needs no Qt, and it loads the module to open a window (on the offscreen platform the
# window stays open until the time runs out).
if [ -e "$build/bin/ko_window.so" ]; then
    module=$(find "$root/lib" -name ko_window.so -print -quit)
    [ -n "$module" ] || fail "the installed tree lacks the window module ko_window.so"
    if ldd "$root/bin/ko" | grep -q Qt; then fail "the program itself links Qt"; fi
    printf 'window\n' >"$tmp/window.txt"
    status=0
    (cd "$tmp" && run_installed env QT_QPA_PLATFORM=offscreen timeout 3 "$root/bin/ko" \
        window.txt </dev/null >/dev/null 2>"$tmp/window.err") || status=$?
    [ "$status" = 124 ] || fail "window mode ended with $status: $(cat "$tmp/window.err")"
fi

# The manual page renders without a warning and lists the usage screen's options.
warnings=$(groff -ww -man -Tutf8 -z "$root/share/man/man1/ko.1" 2>&1) || fail "groff failed"
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
page=$(groff -man -Tascii -P-cbou "$root/share/man/man1/ko.1" 2>/dev/null)
for option in "-t2b" "-oem2ansi" "-st#" "-tty"; do
    grep -qF -- "$option" <<<"$page" || fail "the manual page lacks $option"
done
grep -q "^\.so man1/ko.1$" "$root/share/man/man1/ya.1" || fail "ya.1 does not lead to ko.1"

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/share/applications/ko.desktop" || fail "desktop entry refused"
else
    echo "desktop-file-validate is not installed" >&2
    exit 77
fi

# The editor in a terminal, finding term.cod and ko.key under share/ko.
printf 'hello\n' >"$tmp/note.txt"
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 77; }
tmux -L "$socket" -f /dev/null new-session -d -s ko -x 80 -y 24 \
    "cd '$tmp' && env -u KO_PATH -u DISPLAY -u WAYLAND_DISPLAY -u MORVA_TERM HOME='$tmp' \
     KO_CFG='$tmp' KO_ARG='$tmp' XDG_CONFIG_HOME='$tmp' XDG_STATE_HOME='$tmp' \
     TERM=xterm-256color '$root/bin/ko' -tty note.txt; sleep 30"
wait_for() { # wait_for DESCRIPTION COMMAND...
    local what=$1
    shift
    for _ in $(seq 100); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    fail "$what; the screen shows: $(tmux -L "$socket" capture-pane -p -t ko)"
}
screen_has() { tmux -L "$socket" capture-pane -p -t ko | grep -q "$1"; }
file_is() { [ "$(cat "$tmp/note.txt")" = "$1" ]; }
wait_for "the text is not shown" screen_has "^hello"
tmux -L "$socket" send-keys -t ko -l "X"
wait_for "the typed character is not shown" screen_has "^Xhello"
tmux -L "$socket" send-keys -t ko C-s
wait_for "the change was not saved" file_is "Xhello"
echo "installed program: ko, ya, manual page, desktop entry and a saved edit all work"
