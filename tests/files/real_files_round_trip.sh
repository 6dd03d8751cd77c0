#!/usr/bin/env bash
# Real files of the system, text and binary alike, come back after an unchanged save: each is
# copied to a scratch folder, opened and saved by `ko -x` (the real program in batch mode),
# and compared with its original. With the default options (and with -ns) every file comes
# back byte for byte; with -ts too, as no line was changed. After one character typed at the
# start of a text, that character is the only byte that differs.
# Usage: real_files_round_trip.sh BUILD_DIR [COUNT]
set -uo pipefail
build=${1:?build directory}
count=${2:-400}
ko="$build/bin/ko"
[ -x "$ko" ] || { echo "no program at $ko"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/files" "$scratch/home"

# Half binaries (a NUL byte near the start: compressed pages, message catalogues, images),
# half texts, taken evenly from the sorted list so that every run sees the same files.
find /etc /usr/share /usr/lib /usr/include -xdev -type f -readable -size -2M -size +0 2>/dev/null | LC_ALL=C sort \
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
        echo "changed by an unchanged save (ko $*): $original ($(cmp "$original" "$copy" 2>&1 | head -1))"
        failed=$((failed + 1))
    done
    return "$status"
}

# One character typed at the start of each text: the saved file is that character (behind a
# UTF-8 byte-order mark) followed by the original bytes.
printf 'FBEGIN\n"Z\n!save\n' > "$scratch/edit.ko"
edit_one_line() {
    local copy original texts=()
    for copy in "${args[@]}"; do
        original=$(cat "$copy.from")
        grep -qxF "$original" "$scratch/text" || continue
        cp "$original" "$copy"
        texts+=("$copy")
    done
    HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home" timeout 600 \
        "$ko" -x "$scratch/edit.ko" -q "${texts[@]}" 2> "$scratch/report"
    status=$?
    [ "$status" -eq 0 ] || { echo "ko (edit) exit status $status"; head -5 "$scratch/report"; }
    for copy in "${texts[@]}"; do
        original=$(cat "$copy.from")
        cmp -s <(perl -0777 -pe 's/^(\xEF\xBB\xBF)?/$1Z/' "$original") "$copy" && continue
        echo "changed beyond the typed character: $original ($(cmp <(perl -0777 -pe 's/^(\xEF\xBB\xBF)?/$1Z/' "$original") "$copy" 2>&1 | head -1))"
        failed=$((failed + 1))
    done
    return "$status"
}

failed=0
round_trip; first=$?
round_trip -ns; second=$?
round_trip -ts; third=$?
edit_one_line; fourth=$?
echo "${#args[@]} files ($(grep -cxFf "$scratch/chosen" "$scratch/binary") binaries), $failed changes"
[ "$failed" -eq 0 ] && [ "$first" -eq 0 ] && [ "$second" -eq 0 ] && [ "$third" -eq 0 ] &&
    [ "$fourth" -eq 0 ]
