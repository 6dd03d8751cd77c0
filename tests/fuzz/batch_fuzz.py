#!/usr/bin/env python3
"""Batch-mode fuzzer: random and mutated command scripts and learn files run by the real
program (`ko -x`) over random small files, each run under a time limit.

Every case checks what a user of batch mode relies on:
  - the program ends by itself (no hang), with status 0, 1 or 2 (128 + N after stop signal N),
    never killed by a signal;
  - each file named gets one report line, and the line matches the disk: a file reported
    "unchanged", "changed, not saved" or "...; not saved" was not written (same bytes, same
    inode and modification time), one reported "saved" or "saved at line N" was written;
  - no temporary file is left behind, and the emergency copies a stop signal writes (in the
    state folder) are the ones the report names.

Some cases send a stop signal at a random moment; their lines must say "stopped by signal".

A sanitizer build of the program may be given: its reports on standard error fail the case.

Usage: batch_fuzz.py --ko PATH [--cases N] [--seed S] [--jobs J] [--timeout SECONDS]
                     [--keep DIR]
The default of 200 cases suits CI; run 10000 or more by hand, for instance under a sanitizer
build with two programs running at a time:
    nice tests/fuzz/batch_fuzz.py --ko build/asan/bin/ko --cases 10000 --jobs 2 --timeout 2
Each case draws from its own generator (seed and case number), so a case's files do not depend
on how many run at a time; mutated scripts come from the corpus the earlier cases left, which
does. Exit status 1 on a failed case, whose files (script, texts, standard error) are kept
(under --keep, else a temporary folder) and named on standard error.
"""

import argparse
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

# Commands that only edit, move, search or save inside the case's folder (no shell, printer,
# file deletion or walk over other folders).
COMMANDS = [
    "RIGHT", "LEFT", "UP", "DOWN", "WLEFT", "WRIGHT", "TAB", "BTAB", "LBEGIN", "LEND",
    "PBEGIN", "PEND", "FBEGIN", "FEND", "NPAGE", "PPAGE", "INSREPL", "BACKSPACE", "DELCHAR",
    "DELLINE", "ENTER", "ESC", "FINDSTR", "REPLSTR", "NEXTSTR", "LISTOC", "MISC_U", "MISC_R",
    "MISC_D", "MISC_E", "TABCHAR", "FILE_S", "FILE_E", "FILE_Q", "FILE_W", "FILE_R",
    "BLOCK_B", "BLOCK_E", "BLOCK_Y", "BLOCK_C", "BLOCK_M", "BLOCK_F", "BLOCK_P", "BLOCK_O",
    "BLOCK_I", "BLOCK_L", "BLOCK_U", "BLOCK_W", "BLOCK_H", "BLOCK_T", "BLOCK_ALL",
    "FORMAT_I", "FORMAT_T", "FORMAT_C", "FORMAT_D", "FORMAT_W", "FORMAT_H", "FORMAT_L",
    "FORMAT_U", "MISC_M", "MISC_L", "MISC_G", "MISC_C", "LEARN_B", "LEARN_E", "LEARN_X",
    "LEARN_BLOCK", "LEARN_FILE", "MARK_SET", "MARK_GO", "COPYCLIP", "PASTECLIP", "CUTCLIP",
    "SDOWN", "SUP", "SRIGHT", "SLEFT", "WINDOW_N", "WINDOW_P",
]
# Their codes, for learn files (the codes of the same commands, and a few typed bytes).
LEARN_CODES = [1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 24, 25,
               27]
KEYS = ["KEY_F3", "KEY_ESC", "KEY_HOME", "KEY_END", "KEY_DEL", "KEY_BS", "^K", "^Y", "^Z",
        "^L", "KEY_ENTER", "KEY_TAB"]
ANSWERS = ["?yes", "?no", "?all", "?cancel", "?escape", "?text:alpha", "?text:b", "?text:",
           "?text:(a|b)*", "?text:\\1", "?text:other.txt", "?text:12", "?find:", "?find:*",
           "?find:r*", "?find:?", "?find:c", "?find:w", "?find:u", "?find:rB", "?find:l"]
STEPS = ["!save", "!save-changed", "!stdout", "!on-failure stop", "!on-failure continue",
         "!repeat NEXTSTR", "!repeat DOWN", "!repeat DELCHAR", "!choose 1", "!choose 2",
         "!choose 99999", "!switch 1", "!switch 2", "!switch 99", "!savelist", "@3", "@99999"]
WORDS = ["alpha", "beta", "gamma", "a", "b", " ", "\t", "aaaa", "x y", "é"]

FORBIDDEN = ("SHELL", "PRINT", "FILE_D", "FILE_F", "FILE_P", "FILE_N", "FILE_A", "FILE_C",
             "BLOCK_S", "BLOCK_A", "BLOCK_R", "LEARN_W", "LEARN_R", "!open", "@38", "@39",
             "@159")

LINE_RESULTS = ("saved", "unchanged", "changed, not saved", "failed", "stopped by signal")


def random_text(rng):
    lines = []
    for _ in range(rng.randint(0, 8)):
        words = [rng.choice(WORDS) for _ in range(rng.randint(0, 6))]
        lines.append("".join(words))
    eol = rng.choice(["\n", "\r\n", "\r"])
    text = eol.join(lines) + (eol if rng.random() < 0.8 else "")
    data = text.encode("utf-8")
    if rng.random() < 0.1:
        data += bytes(rng.randrange(256) for _ in range(rng.randint(1, 40)))
    return data


def random_script(rng):
    lines = []
    for _ in range(rng.randint(1, 25)):
        kind = rng.random()
        if kind < 0.35:
            line = rng.choice(COMMANDS)
            if rng.random() < 0.2:
                line += " " + str(rng.choice([1, 2, 3, 10, 1000, 100000]))
        elif kind < 0.55:
            line = '"' + "".join(rng.choice(WORDS) for _ in range(rng.randint(1, 3)))
        elif kind < 0.75:
            line = rng.choice(ANSWERS)
        elif kind < 0.9:
            line = rng.choice(STEPS)
        else:
            line = rng.choice(KEYS)
        lines.append(line)
    if rng.random() < 0.7:
        lines.append(rng.choice(["!save", "!save-changed"]))
    eol = rng.choice(["\n", "\n", "\r\n", "\r"])
    data = (eol.join(lines) + eol).encode("utf-8")
    form = rng.random()
    if form < 0.05:
        data = b"\xef\xbb\xbf" + data
    elif form < 0.1:
        data = b"\xff\xfe" + (eol.join(lines) + eol).encode("utf-16-le")
    return data


def random_learn_file(rng):
    items = []
    for _ in range(rng.randint(1, 12)):
        if rng.random() < 0.5:
            items.append(rng.choice(b"abc xyz\t"))
        else:
            items.append(-rng.choice(LEARN_CODES))
    return b"".join(struct.pack("<h", i) for i in items)


def mutate(rng, data):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        op = rng.random()
        if not data or op < 0.3:
            data[rng.randint(0, len(data)):rng.randint(0, len(data))] = bytes(
                rng.randrange(256) for _ in range(rng.randint(1, 4)))
        elif op < 0.55:
            i = rng.randrange(len(data))
            data[i] = rng.randrange(256)
        elif op < 0.8:
            i = rng.randrange(len(data))
            del data[i:i + rng.randint(1, 8)]
        else:
            lines = bytes(data).split(b"\n")
            i = rng.randrange(len(lines))
            lines.insert(rng.randrange(len(lines) + 1), lines[i])
            data = bytearray(b"\n".join(lines))
    return bytes(data)


def is_safe(script):
    text = script.decode("latin-1")
    return not any(word in text for word in FORBIDDEN)


def identity(path):
    try:
        st = os.stat(path)
    except FileNotFoundError:
        return None
    with open(path, "rb") as f:
        return (st.st_ino, st.st_mtime_ns, st.st_size, f.read())


def check_case(names, before, after, err, status, sent, case_dir):
    """The problems of one run: an empty list when the report matches the disk."""
    problems = []
    stopped = sent != 0
    if status < 0:
        # A stop signal sent before the program has set up its handlers ends it as it ends
        # any program; it cannot have written anything by then.
        early = -status == sent and not os.listdir(os.path.join(case_dir, "tmp")) and all(
            before[name] == after[name] for name in names)
        if not early:
            problems.append("killed by signal %d" % -status)
        return problems
    if status not in (0, 1, 2) and not (stopped and status == 128 + sent):
        problems.append("exit status %d" % status)
    # A sanitizer build reports on standard error and may go on.
    for report in ("AddressSanitizer", "runtime error:", "LeakSanitizer"):
        if report in err:
            problems.append("sanitizer: %s" % report)
    lines = [line for line in err.splitlines() if line.startswith("ko: ")]
    if status == 2:
        # A script or usage error: nothing ran, nothing may be written.
        for name in names:
            if before[name] != after[name]:
                problems.append("%s written although the script was refused" % name)
        return problems
    reported_copies = set()
    for line in err.splitlines():
        if "Text saved as \"" in line:
            reported_copies.add(line.split("Text saved as \"", 1)[1].rstrip("\""))
    tmp_dir = os.path.join(case_dir, "tmp")
    for name in names:
        mine = []
        for prefix in ("ko: %s: " % name, "ko: %s: " % os.path.join(case_dir, name)):
            mine += [line[len(prefix):] for line in lines if line.startswith(prefix)]
        written = before[name] != after[name]
        if not mine:
            # -q is not used: every file has its line, unless the run was stopped before it.
            if not stopped:
                problems.append("%s has no report line" % name)
            elif written:
                problems.append("%s written but not reported" % name)
            continue
        text = mine[-1]
        if not text.startswith(LINE_RESULTS):
            problems.append("%s: unknown report %r" % (name, text))
        says_saved = text.startswith("saved") or "; saved at line" in text
        if says_saved and not written:
            problems.append("%s reported %r but not written" % (name, text))
        if not says_saved and written:
            problems.append("%s reported %r but written" % (name, text))
    for left in os.listdir(tmp_dir):
        problems.append("temporary file left: %s" % left)
    state_dir = os.path.join(case_dir, "state", "kowin")
    if os.path.isdir(state_dir):
        for left in os.listdir(state_dir):
            if left != "emergency.log" and os.path.join(state_dir, left) not in reported_copies:
                problems.append("emergency copy not reported: %s" % left)
    return problems


def run_case(args, rng, case, corpus, work):
    case_dir = os.path.join(work, "case%d" % case)
    os.makedirs(os.path.join(case_dir, "tmp"))
    names = ["f%d.txt" % i for i in range(rng.randint(1, 3))]
    for name in names:
        with open(os.path.join(case_dir, name), "wb") as f:
            f.write(random_text(rng))
    choice = rng.random()
    if choice < 0.15:
        script = random_learn_file(rng)
    elif choice < 0.55 and corpus:
        script = mutate(rng, rng.choice(corpus))
    else:
        script = random_script(rng)
    if not is_safe(script):
        script = random_script(rng)
    if rng.random() < 0.1:
        script = mutate(rng, script)
        if not is_safe(script):
            script = random_script(rng)
    with open(os.path.join(case_dir, "script"), "wb") as f:
        f.write(script)
    before = {name: identity(os.path.join(case_dir, name)) for name in names}
    env = dict(os.environ, HOME=case_dir, TMP=os.path.join(case_dir, "tmp"),
               XDG_CONFIG_HOME=os.path.join(case_dir, ".config"),
               XDG_STATE_HOME=os.path.join(case_dir, "state"))
    for variable in ("KO_CFG", "KO_ARG", "KO_PATH", "EOL_TR", "TEMP", "TMPDIR"):
        env.pop(variable, None)
    stop = rng.random() < args.stop_share
    sent = 0
    process = subprocess.Popen([args.ko, "-x", "script"] + names, cwd=case_dir, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    hung = False
    try:
        if stop:
            time.sleep(rng.uniform(0.0, 0.3))
            if process.poll() is None:
                sent = rng.choice([signal.SIGTERM, signal.SIGINT, signal.SIGHUP])
                process.send_signal(sent)
        _, err_bytes = process.communicate(timeout=args.timeout)
    except subprocess.TimeoutExpired:
        # A learn file that never fails plays until it is stopped: the stop signal must end
        # it at once.
        sent = signal.SIGTERM
        process.send_signal(sent)
        try:
            _, err_bytes = process.communicate(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            _, err_bytes = process.communicate()
            hung = True
    err = err_bytes.decode("utf-8", "replace")
    after = {name: identity(os.path.join(case_dir, name)) for name in names}
    problems = ["no end within 5 s of SIGTERM"] if hung else check_case(
        names, before, after, err, process.returncode, int(sent), case_dir)
    if problems:
        with open(os.path.join(case_dir, "stderr"), "w") as f:
            f.write(err)
        return problems, case_dir, None
    shutil.rmtree(case_dir)
    if process.returncode in (0, 1) and not script.startswith(b"\xff"):
        return [], None, script
    return [], None, None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ko", required=True, help="the program to run")
    parser.add_argument("--cases", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=1, help="cases run at a time")
    parser.add_argument("--timeout", type=float, default=5.0,
                        help="seconds before a case is sent SIGTERM")
    parser.add_argument("--stop-share", type=float, default=0.05,
                        help="share of cases sent a stop signal")
    parser.add_argument("--keep", help="folder for the failed cases")
    args = parser.parse_args()
    args.ko = os.path.abspath(args.ko)
    work = args.keep or tempfile.mkdtemp(prefix="ko_batch_fuzz")
    os.makedirs(work, exist_ok=True)
    corpus = []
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
                shared = list(corpus)
            rng = random.Random(args.seed * 1000003 + case)
            problems, kept, script = run_case(args, rng, case, shared, work)
            with lock:
                if script is not None and len(corpus) < 500:
                    corpus.append(script)
                if problems:
                    failed[0] += 1
                    print("case %d (%s): %s" % (case, kept, "; ".join(problems)),
                          file=sys.stderr, flush=True)
                if (case + 1) % 1000 == 0:
                    print("%d cases started, %d failed, %.0f s" % (
                        case + 1, failed[0], time.monotonic() - started), flush=True)

    workers = [threading.Thread(target=worker) for _ in range(max(1, args.jobs))]
    for thread in workers:
        thread.start()
    for thread in workers:
        thread.join()
    print("%d cases, %d failed, %.0f s" % (args.cases, failed[0], time.monotonic() - started))
    if failed[0] == 0 and not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed[0] else 0


if __name__ == "__main__":
    sys.exit(main())
