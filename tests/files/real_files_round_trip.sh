#!/usr/bin/env bash
# Real files of the system, text and binary alike, come back after an unchanged save: each is
# copied to a scratch folder, opened and saved by `ko -x` (the real program in batch mode),
# and compared with its original. With the default options a binary file (a NUL byte near
# its start) comes back byte for byte and a text loses only the trailing blanks of its lines;
# with -ns every file comes back byte for byte.
# Usage: real_files_round_trip.sh BUILD_DIR [COUNT]
set -uo pipefail
build=${1:?build directory}
count=${2:-300}
ko="$build/bin/ko"
[ -x "$ko" ] || { echo "no program at $ko"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/files" "$scratch/home"

# Half binaries (a NUL byte near the start: compressed pages, message catalogues, images),
# half texts, taken evenly from the sorted list so that every run sees the same files.
find /etc /usr/share -xdev -type f -readable -size -2M -size +0 2>/dev/null | LC_ALL=C sort \
    > "$scratch/all"
: > "$scratch/binary"
: > "$scratch/text"
while IFS= read -r f; do
    if head -c 65536 "$f" 2>/dev/null | tr -d '\000' | cmp -s - <(head -c 65536 "$f"); then
        echo "$f" >> "$scratch/text"
    else
        echo "$f" >> "$scratch/binary"
    fi
done < <(awk -v n="$(wc -l < "$scratch/all")" -v want=$((count * 8)) \
             'NR % int(n / want + 1) == 0' "$scratch/all")
pick() { # every k-th line of a list, `want` of them
    local list=$1 want=$2 n
    n=$(wc -l < "$list")
    [ "$n" -gt 0 ] || return 0
    awk -v step=$(( n / want > 0 ? n / want : 1 )) -v want="$want" \
        '(NR - 1) % step == 0 && taken < want { print; taken++ }' "$list"
}
{ pick "$scratch/binary" $((count / 2)); pick "$scratch/text" $((count - count / 2)); } \
    > "$scratch/chosen"

i=0
args=()
while IFS= read -r f; do
    i=$((i + 1))
    copy="$scratch/files/$(printf '%03d' "$i")_$(basename "$f" | tr -c 'A-Za-z0-9._\n-' '_')"
    cp "$f" "$copy" && chmod u+w "$copy" && args+=("$copy") && echo "$f" > "$copy.from"
done < "$scratch/chosen"

printf '!save\n' > "$scratch/save.ko"
# Trailing blanks of text lines are dropped by the default options, as specified; nothing else
# may change, and a binary file not even that.
without_trailing_blanks() {
    perl -pe 's/[ \t]+(\r?\n)$/$1/; s/[ \t]+(\r?)$/$1/ if eof' "$1"
}
round_trip() { # OPTIONS...: saves every copy with these options; counts the files changed
    local copy original
    for copy in "${args[@]}"; do cp "$(cat "$copy.from")" "$copy"; done
    HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home" timeout 600 \
        "$ko" -x "$scratch/save.ko" -q "$@" "${args[@]}" 2> "$scratch/report"
    status=$?
    [ "$status" -eq 0 ] || { echo "ko $* exit status $status"; head -5 "$scratch/report"; }
    for copy in "${args[@]}"; do
        original=$(cat "$copy.from")
        cmp -s "$original" "$copy" && continue
        if [ "$*" != "-ns" ] && grep -qxF "$original" "$scratch/text" &&
            cmp -s <(without_trailing_blanks "$original") <(without_trailing_blanks "$copy"); then
            continue
        fi
        echo "changed by an unchanged save (ko $*): $original ($(cmp "$original" "$copy" 2>&1 | head -1))"
        failed=$((failed + 1))
    done
    return "$status"
}

failed=0
round_trip; first=$?
round_trip -ns; second=$?
echo "${#args[@]} files ($(grep -cxFf "$scratch/chosen" "$scratch/binary") binaries), $failed changes"
[ "$failed" -eq 0 ] && [ "$first" -eq 0 ] && [ "$second" -eq 0 ]
