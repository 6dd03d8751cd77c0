#!/usr/bin/env bash
# Files in other character sets through the real program in batch mode (`ko -x`): samples made
# with iconv come back byte for byte after an unchanged save and after a character of the set is
# typed; the multi-byte ones are found without the option; a file whose bytes would not come
# back the same is edited as 8-bit; a character the set lacks refuses the save.
# Usage: charset_batch.sh BUILD_DIR
set -uo pipefail
build=${1:?build directory}
ko="$build/bin/ko"
[ -x "$ko" ] || { echo "no program at $ko"; exit 77; }
command -v iconv > /dev/null || { echo "no iconv"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home" LC_ALL=C.UTF-8
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

printf '!save\n' > "$scratch/save.ko"
run() { # SCRIPT FILE OPTIONS...: the batch run's status; its report in $scratch/report
    local script=$1 file=$2
    shift 2
    timeout 60 "$ko" -x "$scratch/$script" "$@" "$file" 2> "$scratch/report"
}

# set | text | a character of the set | found without the option
cases=(
    "SHIFT_JIS|大韓民国は東アジアに位置する国家である。首都はソウル。|世|yes"
    "GB18030|中华人民共和国是世界上人口最多的国家之一，首都北京。|世|yes"
    "EUC-KR|대한민국은 동아시아의 한반도에 있는 나라이다. 수도는 서울이다.|한|yes"
    "KOI8-R|Съешь же ещё этих мягких французских булок, да выпей чаю.|ж|no"
    "ISO-8859-7|Γειά σου Κόσμε, καλημέρα.|λ|no"
    "ISO-8859-15|Prix: 5 € pour l'œuvre, ça va.|Ÿ|no"
)
for row in "${cases[@]}"; do
    IFS='|' read -r set text typed detected <<< "$row"
    sample="$scratch/sample"
    printf '%s\n%s\n' "$text" "$text" | iconv -f UTF-8 -t "$set" > "$sample.orig" ||
        { fail "$set: iconv"; continue; }
    printf 'FBEGIN\n"%s\n!save\n' "$typed" > "$scratch/edit.ko"
    options=("-charset=$set")
    [ "$detected" = yes ] && options+=("")
    for option in "${options[@]}"; do
        args=()
        [ -n "$option" ] && args=("$option")
        cp "$sample.orig" "$sample"
        run save.ko "$sample" "${args[@]}" || fail "$set ${args[*]}: unchanged save: $(cat "$scratch/report")"
        cmp -s "$sample.orig" "$sample" || fail "$set ${args[*]}: changed by an unchanged save"
        cp "$sample.orig" "$sample"
        run edit.ko "$sample" "${args[@]}" || fail "$set ${args[*]}: edit: $(cat "$scratch/report")"
        cmp -s <({ printf '%s' "$typed" | iconv -f UTF-8 -t "$set"; cat "$sample.orig"; }) "$sample" ||
            fail "$set ${args[*]}: the typed character is not the only change"
    done
done

# A redundant escape that the encoder would drop: edited as 8-bit, the typed é is its
# Windows-1252 byte and the rest stays.
printf '\033(Babc\n' > "$scratch/jis.orig"
cp "$scratch/jis.orig" "$scratch/jis"
printf 'FBEGIN\n"é\n!save\n' > "$scratch/edit.ko"
run edit.ko "$scratch/jis" -charset=ISO-2022-JP || fail "8-bit fallback: $(cat "$scratch/report")"
cmp -s <(printf '\351\033(Babc\n') "$scratch/jis" || fail "8-bit fallback: not edited as 8-bit"

# A character the set lacks: nothing is written, and the report says where.
printf 'жж\nx\n' | iconv -t KOI8-R > "$scratch/koi.orig"
cp "$scratch/koi.orig" "$scratch/koi"
printf 'FBEGIN\nDOWN\n"ab€\n!save\n' > "$scratch/edit.ko"
run edit.ko "$scratch/koi" -charset=KOI8-R && fail "a character KOI8-R lacks was saved"
grep -q 'Line 2, column 3: U+20AC.* has no byte in KOI8-R' "$scratch/report" ||
    fail "refusal message: $(cat "$scratch/report")"
cmp -s "$scratch/koi.orig" "$scratch/koi" || fail "a refused save changed the file"

# An unknown set is refused before any file opens.
run save.ko "$scratch/koi" -charset=NO-SUCH-SET && fail "an unknown set was taken"

[ "$failed" -eq 0 ] && echo "all character-set cases pass"
[ "$failed" -eq 0 ]
