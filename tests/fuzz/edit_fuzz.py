#!/usr/bin/env python3
"""Edit fuzzer: random texts edited by random scripts through batch mode (`ko -x`), each result
checked against a model of the exact bytes expected.

The texts mix ASCII, TABs (one or two in a row), CJK, emoji with joiners, skin-tone modifiers,
presentation selectors and flags, letters with combining marks, CR LF line ends, trailing
blanks, and in some texts bytes that are no UTF-8 (such a text is edited as 8-bit).

Kinds of case, each with its model:
  - insert: characters typed at the start or the end of one line: that line gains exactly the
    typed bytes, in the order typed, and every other byte of the file (TABs, blanks, line ends)
    stays;
  - take back: characters typed and deleted again with BACKSPACE: the file comes back as it was;
  - copy: one line's text copied or moved as a block to the start or the end of another
    line: that line gains exactly those bytes (its TABs stay one TAB each at the new column),
    a moved line is left empty, and every other byte stays;
  - undo: a random mix of typing, TABCHAR, BACKSPACE, DELCHAR, ENTER, moves, block deletes,
    shifts and replacements, then every change undone: the file comes back as it was, and the
    program ended by itself with status 0.
Every case also checks that the program ends within the time limit and that a UTF-8 text stays
valid UTF-8.

Usage: edit_fuzz.py --ko PATH [--cases N] [--seed S] [--jobs J] [--timeout SECONDS] [--keep DIR]
The suite runs a few hundred cases; a long run under the sanitizers is started by hand:
    nice tests/fuzz/edit_fuzz.py --ko build/asan/bin/ko --cases 100000 --jobs 2 --timeout 10
A failed case's files (text, script, result, standard error) are kept and named.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ASCII = ["alpha", "b", "x y", "(", ")", "{", "1234", "z"]
WIDE = ["日本", "中文", "한국"]
EMOJI = ["\U0001F600", "\U0001F469\u200d\U0001F4BB", "\U0001F44D\U0001F3FD", "\u2764\ufe0f",
         "\U0001F1E9\U0001F1EA"]
MARKED = ["e\u0301", "n\u0303", "\u00e9"]
TABS = ["\t", "\t\t"]
# What is typed: single characters, and the pieces of clusters typed one by one.
TYPED = list("abcXYZ019(") + [" ", "日", "\u00e9", "\U0001F600", "\u2764", "\ufe0f", "\u200d",
                              "\U0001F469", "\U0001F4BB", "\u0301", "\U0001F3FD"]
TYPED_8BIT = list("abcXYZ019( ")
# Characters that take back one BACKSPACE each, whatever stands around them.
SIMPLE = list("abcXYZ019(") + ["日", "\u00e9", "\U0001F600"]
MOVES = ["RIGHT", "LEFT", "UP", "DOWN", "LEND", "LBEGIN", "WRIGHT", "WLEFT"]


def random_line(rng, utf8):
    parts = []
    for _ in range(rng.randint(0, 6)):
        choice = rng.random()
        if choice < 0.35:
            parts.append(rng.choice(ASCII))
        elif choice < 0.55:
            parts.append(rng.choice(TABS))
        elif choice < 0.65:
            parts.append(" ")
        elif utf8 and choice < 0.75:
            parts.append(rng.choice(WIDE))
        elif utf8 and choice < 0.88:
            parts.append(rng.choice(EMOJI))
        elif utf8:
            parts.append(rng.choice(MARKED))
        else:
            parts.append(rng.choice(ASCII))
    line = "".join(parts).encode("utf-8")
    if not utf8 and rng.random() < 0.5:
        at = rng.randint(0, len(line))
        line = line[:at] + rng.choice([b"\xff", b"\xe9", b"\x80"]) + line[at:]
    return line


def random_text(rng):
    utf8 = rng.random() < 0.75
    eol = b"\r\n" if rng.random() < 0.3 else b"\n"
    lines = [random_line(rng, utf8) for _ in range(rng.randint(1, 6))]
    # A last line that is empty exists only behind a final line end.
    final = rng.random() < 0.85 or not lines[-1]
    return lines, eol, final, utf8


def join(lines, eol, final):
    return eol.join(lines) + (eol if final else b"")


def typed_item(text):
    return '"' + text


def go_to_line(k):
    return ["FBEGIN"] + (["DOWN %d" % (k - 1)] if k > 1 else []) + ["LBEGIN"]


def blank(byte):
    return byte in (0x20, 0x09)


def insert_case(rng, lines, utf8):
    k = rng.randint(1, len(lines))
    line = lines[k - 1]
    # Typing behind the end of a line that ends in blanks would go behind them.
    at_end = rng.random() < 0.4 and line and not blank(line[-1])
    alphabet = TYPED if utf8 else TYPED_8BIT
    typed = "".join(rng.choice(alphabet) for _ in range(rng.randint(1, 6)))
    # A blank typed last, or first behind the end, moves the cursor instead (no blanks are
    # typed behind a line's end).
    typed = typed.strip(" ") or "a"
    if not line and not at_end:
        at_end = True
    script = go_to_line(k) + (["LEND"] if at_end else []) + [typed_item(typed), "!save"]
    data = typed.encode("utf-8" if utf8 else "latin-1")
    expected = list(lines)
    expected[k - 1] = line + data if at_end else data + line
    return script, expected


def take_back_case(rng, lines, utf8):
    candidates = [k for k in range(1, len(lines) + 1)
                  if any(not blank(b) for b in lines[k - 1])]
    if not candidates:
        return None
    k = rng.choice(candidates)
    line = lines[k - 1]
    at_end = rng.random() < 0.5 and not blank(line[-1])
    alphabet = SIMPLE if utf8 else [c for c in SIMPLE if len(c.encode()) == 1]
    typed = [rng.choice(alphabet) for _ in range(rng.randint(1, 5))]
    if rng.random() < 0.3:
        typed.insert(rng.randint(1, len(typed)), " ")
    script = go_to_line(k) + (["LEND"] if at_end else [])
    script += [typed_item("".join(typed)), "BACKSPACE %d" % len(typed), "!save"]
    return script, list(lines)


def undo_case(rng, lines, utf8):
    script = go_to_line(rng.randint(1, len(lines)))
    alphabet = TYPED if utf8 else TYPED_8BIT
    for _ in range(rng.randint(1, 14)):
        choice = rng.random()
        if choice < 0.3:
            script.append(typed_item("".join(rng.choice(alphabet)
                                             for _ in range(rng.randint(1, 4)))))
        elif choice < 0.5:
            script.append("%s %d" % (rng.choice(MOVES), rng.randint(1, 9)))
        elif choice < 0.6:
            script.append("BACKSPACE %d" % rng.randint(1, 3))
        elif choice < 0.68:
            script.append("DELCHAR %d" % rng.randint(1, 3))
        elif choice < 0.74:
            script.append("TABCHAR")
        elif choice < 0.8:
            script.append("ENTER")
        elif choice < 0.86:
            script += ["SRIGHT %d" % rng.randint(1, 6), "BLOCK_Y"]
        elif choice < 0.9:
            script += ["SRIGHT %d" % rng.randint(1, 3), "BLOCK_H",
                       rng.choice(["LEFT", "RIGHT"]), "ESC"]
        else:
            search = rng.choice(["a", "b", "x*", "()", "\t", " ", "日"])
            letters = rng.choice(["r", "", "c"])
            script += ["REPLSTR", "?find:" + letters + "*", "?text:" + search,
                       "?text:" + rng.choice(["", "X", "\t", "yy"])]
    script += ["MISC_U 400", "!save"]
    return script, list(lines)


def copy_case(rng, lines, utf8):
    if len(lines) < 2:
        return None
    sources = [k for k in range(1, len(lines) + 1) if lines[k - 1]]
    if not sources:
        return None
    k = rng.choice(sources)
    j = rng.choice([n for n in range(1, len(lines) + 1) if n != k])
    target = lines[j - 1]
    # Behind the end of a line that ends in blanks the cursor would stand behind them.
    at_end = rng.random() < 0.5 and target and not blank(target[-1])
    move = rng.random() < 0.4
    script = go_to_line(k) + ["BLOCK_T", "BLOCK_B", "LEND", "BLOCK_E"]
    script += go_to_line(j) + (["LEND"] if at_end else [])
    script += ["BLOCK_M" if move else "BLOCK_C", "!save"]
    expected = list(lines)
    expected[j - 1] = target + lines[k - 1] if at_end else lines[k - 1] + target
    if move:
        expected[k - 1] = b""
    return script, expected


def run_case(args, rng, case, work):
    lines, eol, final, utf8 = random_text(rng)
    kind = rng.choice(["insert", "take back", "undo", "copy"])
    made = {"insert": insert_case, "take back": take_back_case, "undo": undo_case,
            "copy": copy_case}[kind](rng, lines, utf8)
    if made is None:
        return []
    script, expected_lines = made
    case_dir = os.path.join(work, "case%d" % case)
    os.makedirs(os.path.join(case_dir, "tmp"), exist_ok=True)
    original = join(lines, eol, final)
    expected = join(expected_lines, eol, final)
    with open(os.path.join(case_dir, "text"), "wb") as f:
        f.write(original)
    with open(os.path.join(case_dir, "script"), "w", encoding="utf-8") as f:
        f.write("\n".join(script) + "\n")
    env = dict(os.environ, HOME=case_dir, TMP=os.path.join(case_dir, "tmp"), LANG="C.UTF-8",
               LC_ALL="C.UTF-8", XDG_CONFIG_HOME=os.path.join(case_dir, ".config"),
               XDG_STATE_HOME=os.path.join(case_dir, "state"))
    for variable in ("KO_CFG", "KO_ARG", "KO_PATH", "KO_TAB", "EOL_TR", "TEMP", "TMPDIR"):
        env.pop(variable, None)
    problems = []
    try:
        done = subprocess.run([args.ko, "-x", "script", "text"], cwd=case_dir, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=args.timeout)
        err = done.stderr.decode("utf-8", "replace")
        if done.returncode != 0:
            problems.append("status %d" % done.returncode)
    except subprocess.TimeoutExpired as e:
        err = (e.stderr or b"").decode("utf-8", "replace")
        problems.append("no end within %.0f s" % args.timeout)
    with open(os.path.join(case_dir, "text"), "rb") as f:
        result = f.read()
    if not problems and result != expected:
        problems.append("%s: bytes differ" % kind)
    if utf8 and not problems:
        try:
            result.decode("utf-8")
        except UnicodeDecodeError:
            problems.append("no longer UTF-8")
    if "ERROR: AddressSanitizer" in err or "runtime error:" in err:
        problems.append("sanitizer report")
    if problems:
        with open(os.path.join(case_dir, "expected"), "wb") as f:
            f.write(expected)
        with open(os.path.join(case_dir, "original"), "wb") as f:
            f.write(original)
        with open(os.path.join(case_dir, "stderr"), "w") as f:
            f.write(err)
        return ["%s (%s)" % (p, case_dir) for p in problems]
    shutil.rmtree(case_dir)
    return []


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ko", required=True, help="the program to run")
    parser.add_argument("--cases", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=1, help="cases run at a time")
    parser.add_argument("--timeout", type=float, default=10.0)
    parser.add_argument("--keep", help="folder for the failed cases")
    args = parser.parse_args()
    args.ko = os.path.abspath(args.ko)
    work = args.keep or tempfile.mkdtemp(prefix="ko_edit_fuzz")
    os.makedirs(work, exist_ok=True)
    lock = threading.Lock()
    next_case = [0]
    failed = [0]
    started = time.monotonic()

    def worker():
        while True:
            with lock:
                case = next_case[0]
                if case >= args.cases:
                    return
                next_case[0] += 1
            rng = random.Random(args.seed * 1000003 + case)
            problems = run_case(args, rng, case, work)
            with lock:
                if problems:
                    failed[0] += 1
                    print("case %d: %s" % (case, "; ".join(problems)), file=sys.stderr,
                          flush=True)
                if (case + 1) % 1000 == 0:
                    print("%d cases started, %d failed, %.0f s" % (
                        case + 1, failed[0], time.monotonic() - started), flush=True)

    workers = [threading.Thread(target=worker) for _ in range(max(1, args.jobs))]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    print("%d cases, %d failed, %.0f s" % (args.cases, failed[0], time.monotonic() - started))
    if not args.keep and failed[0] == 0:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed[0] else 0


if __name__ == "__main__":
    sys.exit(main())
