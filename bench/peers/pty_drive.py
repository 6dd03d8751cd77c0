#!/usr/bin/env python3
"""Drives terminal editors through a pseudo-terminal of 100 x 30, side by side in one run.

Per editor and round (a fresh process each round):
  open    from the start until the first line of the text has been written to the terminal
  loaded  from the start until the process has used no CPU for LOADED_MS (the whole text is
          in: an editor may show its first screen before it has read all of the text)
  peak    the process's peak resident memory (wait4), as a multiple of the file size
  quit    from the quit keys until the process has ended (text unchanged)
  keys    from writing a key's bytes until the last byte of the repaint it causes
          (the output counts as settled after QUIET_MS without a byte)
  burst   50 characters written at once, until their output has settled
  save    the save keys until the editor's message that the text was written (the text
          changed by the burst)
The keys, burst and save are timed for ko and vim only.
A timing with tmux has the cost of polling capture-pane in it; here the driver reads the
terminal's output directly, so a key costs what the editor needs to show it.

Usage: pty_drive.py TEXT ROUNDS WHAT EDITOR...
  WHAT: "cp" (a copy with fsync, for the save), "open" (open, peak, quit), "keys" (open, then keys, burst, save, quit),
        "wide" (Right, End, Home and a typed CJK character in the text's second line, a long
        line of wide characters, in a UTF-8 locale) or "idle"
        (the time and CPU from the start until the process has used no CPU for IDLE_MS: a
        first screen that needs no marker, for the window mode beside the terminal mode) or
        "first" (idle, the peak memory up to then in MiB, the own memory then (without the
        pages of library files) in MiB and the processor time of all threads in milliseconds; the editors of a round start in turn, the first of them
        changing from round to round)
  EDITOR: name=command line (the text's path is appended)
Prints one line per measurement: editor what round milliseconds [extra]
       pty_drive.py summary FILE   prints min, median and max per editor and measurement
       pty_drive.py pairs FILE A B  per measurement the medians of A and B, and the medians of
                                    A / B and A - B taken round by round
"""
import fcntl
import os
import pty
import select
import shlex
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

QUIET_MS = 40
# The first line's number: an editor may move the cursor over the blanks between its words.
MARKER = b"0000001"
ANSWERS = [(b"\x1b[6n", b"\x1b[1;1R"), (b"\x1b[>c", b"\x1b[>41;380;0c"),
           (b"\x1b[c", b"\x1b[?64;1;2;6;22c"), (b"\x1b]10;?\x07", b"\x1b]10;rgb:ffff/ffff/ffff\x07"),
           (b"\x1b]11;?\x07", b"\x1b]11;rgb:0000/0000/0000\x07")]


def now_ms():
    return time.monotonic() * 1000.0


class Editor:
    def __init__(self, argv, env):
        if "/" in argv[0]:
            argv = [os.path.abspath(argv[0])] + argv[1:]
        self.start = now_ms()
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
            os.chdir(env["HOME"])  # files an editor leaves behind go with its home
            os.execvpe(argv[0], argv, env)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        self.output = bytearray()
        self.status = None
        self.rusage = None

    def read_some(self, timeout_ms):
        """Reads what is there within timeout_ms; returns the time of the last byte or None."""
        ready, _, _ = select.select([self.fd], [], [], max(timeout_ms, 0) / 1000.0)
        if not ready:
            return None
        try:
            data = os.read(self.fd, 1 << 16)
        except OSError:
            data = b""
        if not data:
            raise EOFError
        self.output += data
        self.answer_queries(data)
        return now_ms()

    def answer_queries(self, data):
        # Queries a terminal answers; unanswered, an editor may wait for them.
        for query, answer in ANSWERS:
            if query in data:
                os.write(self.fd, answer)

    def settle(self, limit_ms=5000, first_ms=QUIET_MS):
        """Reads until QUIET_MS pass without output (first_ms for the first byte); returns the
        time of the last byte."""
        last = None
        until = now_ms() + limit_ms
        while now_ms() < until:
            t = self.read_some(QUIET_MS if last else first_ms)
            if t is None:
                return last
            last = t
        return last

    def wait_for(self, marker, limit_ms=60000):
        until = now_ms() + limit_ms
        while marker not in self.output:
            if now_ms() > until:
                raise TimeoutError(marker)
            self.read_some(until - now_ms())
        return now_ms()

    def wait_loaded(self, limit_ms=60000):
        """Reads the output until the process has used no CPU for LOADED_MS; returns the time
        of the last CPU use seen."""
        used, last_change = run_time_ns(self.pid), now_ms()
        until = last_change + limit_ms
        while now_ms() - last_change < LOADED_MS and now_ms() < until:
            self.read_some(2)
            now_used = run_time_ns(self.pid)
            if now_used != used:
                used, last_change = now_used, now_ms()
        return last_change

    def send(self, data):
        self.output.clear()
        start = now_ms()
        os.write(self.fd, data)
        return start

    def wait_end(self, limit_ms=20000):
        until = now_ms() + limit_ms
        while now_ms() < until:
            pid, status, rusage = os.wait4(self.pid, os.WNOHANG)
            if pid:
                self.status, self.rusage = status, rusage
                return now_ms()
            try:
                self.read_some(1)
            except EOFError:
                time.sleep(0.0005)
        raise TimeoutError("quit")

    def kill(self):
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            _, self.status, self.rusage = os.wait4(self.pid, 0)
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

    def cursor_keys(self):
        # Application cursor mode (DECCKM) changes what arrows and Home/End send.
        seen = bytes(self.output)
        return seen.rfind(b"\x1b[?1h") > seen.rfind(b"\x1b[?1l")


def key_bytes(name, application):
    ss3 = b"\x1bO" if application else b"\x1b["
    return {
        "Down": ss3 + b"B", "Up": ss3 + b"A", "Home": ss3 + b"H", "End": ss3 + b"F",
        "PgDn": b"\x1b[6~", "PgUp": b"\x1b[5~", "F3": b"\x1bOR", "Esc": b"\x1b",
    }[name]


# What each editor needs: quit keys on an unchanged text, keys to start inserting, save keys,
# the keys timed ("End/Home" alternates the two; F3's menu is closed by Esc after each).
PROFILES = {
    "ko": dict(quit=[b"\x1bOR", b"q"], insert=b"", leave_insert=b"", save=b"\x13", saved=b"saved",
               keys=["Down", "PgDn", "PgUp", "End/Home", "F3"]),
    "vim": dict(quit=[b":q\r"], insert=b"i", leave_insert=b"\x1b", save=b":w\r", saved=b"written",
                keys=["Down", "PgDn", "PgUp", "End/Home"]),
    "mcedit": dict(quit=[b"\x1b[21~"]),
    "joe": dict(quit=[b"\x03"]),
}


def report(name, what, round_no, ms, extra=""):
    print(f"{name} {what} {round_no} {ms:.3f} {extra}".rstrip(), flush=True)


def run(name, argv, text, round_no, what):
    # A fresh home each run: an editor that remembers the last position must not reopen there.
    home = tempfile.mkdtemp()
    env = dict(os.environ, TERM="xterm", LINES="30", COLUMNS="100", HOME=home,
               XDG_CONFIG_HOME=home, KO_CFG=home)
    env.pop("TMUX", None)
    profile = PROFILES[name]
    if what == "keys":
        # The keys end with a burst of characters and a save: each round (and editor) starts
        # from a copy of the text as it was made, or the next would meet the lines the last
        # one lengthened (a line past the screen's width scrolls instead of moving the caret).
        copy = os.path.join(home, os.path.basename(text))
        shutil.copyfile(text, copy)
        text = copy
    ed = Editor(argv + [text], env)
    try:
        shown = ed.wait_for(MARKER)
        loaded = ed.wait_loaded()
        if what == "open":
            report(name, "open", round_no, shown - ed.start)
            report(name, "loaded", round_no, loaded - ed.start)
        ed.settle()
        if what == "keys":
            for keys in profile["keys"]:
                for repeat in range(10):
                    key = keys.split("/")[repeat % len(keys.split("/"))]
                    start = ed.send(key_bytes(key, ed.cursor_keys()))
                    last = ed.settle(first_ms=1000)
                    report(name, "key:" + key, round_no, (last or start) - start,
                           f"bytes={len(ed.output)}")
                    if key == "F3":
                        ed.send(b"\x1b")
                        time.sleep(0.2)  # past the wait for the rest of a key sequence
                        ed.settle()
            if profile["insert"]:
                ed.send(profile["insert"])
                ed.settle()
            burst = bytes(ord("a") + i % 26 for i in range(50))
            start = ed.send(burst)
            last = ed.settle(first_ms=1000)
            report(name, "burst50", round_no, (last or start) - start,
                   f"bytes={len(ed.output)}")
            if profile["leave_insert"]:
                ed.send(profile["leave_insert"])
                time.sleep(1.2)  # a lone Esc waits for the rest of a possible key sequence
                ed.settle()
            start = ed.send(profile["save"])
            report(name, "save", round_no, ed.wait_for(profile["saved"], 20000) - start)
            ed.settle()
        for keys in profile["quit"][:-1]:
            ed.send(keys)
            ed.settle()
        start = ed.send(profile["quit"][-1])
        ended = ed.wait_end()
        if what == "open":
            report(name, "quit", round_no, ended - start)
            report(name, "peak_x_file", round_no, ed.rusage.ru_maxrss * 1024 / os.path.getsize(text),
                   f"kib={ed.rusage.ru_maxrss}")
    finally:
        ed.kill()
        shutil.rmtree(home, ignore_errors=True)


def run_wide(name, argv, text, round_no):
    """Keys in a long line of wide characters (the text's second line), in a UTF-8 locale:
    Right, End/Home and a typed CJK character, each until its repaint has settled."""
    home = tempfile.mkdtemp()
    env = dict(os.environ, TERM="xterm", LINES="30", COLUMNS="100", HOME=home,
               XDG_CONFIG_HOME=home, KO_CFG=home, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    env.pop("TMUX", None)
    profile = PROFILES[name]
    ed = Editor(argv + [text], env)
    try:
        ed.wait_for(MARKER)
        ed.wait_loaded()
        ed.settle()
        ed.send(key_bytes("Down", ed.cursor_keys()))
        ed.settle()
        timed = [("Right", None), ("End", None), ("Home", None)]
        for key, _ in timed:
            for _ in range(10):
                start = ed.send(key_bytes(key, ed.cursor_keys()) if key != "Right"
                                else (b"\x1bOC" if ed.cursor_keys() else b"\x1b[C"))
                last = ed.settle(first_ms=1000)
                report(name, "wide:" + key, round_no, (last or start) - start)
        if profile["insert"]:
            ed.send(profile["insert"])
            ed.settle()
        for _ in range(10):
            start = ed.send("\u65e5".encode())
            last = ed.settle(first_ms=1000)
            report(name, "wide:type", round_no, (last or start) - start)
    finally:
        ed.kill()
        shutil.rmtree(home, ignore_errors=True)


IDLE_MS = 300
LOADED_MS = 100


def run_time_ns(pid):
    """The CPU time the process's threads now alive have used, in nanoseconds from schedstat
    where the kernel keeps it (else clock ticks): for seeing that it still works, at a finer
    grain than the ticks."""
    try:
        total = 0
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                total += int(stat.read().split()[0])
        return total
    except (OSError, ValueError, IndexError):
        return int(cpu_ms(pid) * 1e6)


def cpu_ms(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000.0 / os.sysconf("SC_CLK_TCK")


def run_idle(name, argv, text, round_no, peak=False):
    home = tempfile.mkdtemp()
    env = dict(os.environ, TERM="xterm", HOME=home, XDG_CONFIG_HOME=home, KO_CFG=home)
    ed = Editor(argv + [text], env)
    try:
        used, last_change = 0, now_ms()
        while now_ms() - last_change < IDLE_MS:
            try:
                ed.read_some(2)
            except EOFError:
                raise EOFError("ended before idle")
            now_used = run_time_ns(ed.pid)
            if now_used != used:
                used, last_change = now_used, now_ms()
        report(name, "idle", round_no, last_change - ed.start, f"cpu_ms={cpu_ms(ed.pid):.0f}")
        if peak:
            report(name, "peak_mib", round_no, peak_kib(ed.pid) / 1024.0)
            report(name, "own_mib", round_no, own_kib(ed.pid) / 1024.0)
            # The processor time of all its threads, those that have ended too: steadier than
            # the time on a busy machine, where it waits for a processor.
            ed.kill()
            report(name, "cpu_ms", round_no,
                   (ed.rusage.ru_utime + ed.rusage.ru_stime) * 1000.0)
    finally:
        ed.kill()
        shutil.rmtree(home, ignore_errors=True)


def peak_kib(pid):
    """The process's peak resident memory so far (VmHWM), in KiB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise ValueError("no VmHWM")


def own_kib(pid):
    """The process's own resident memory now (anonymous and shared memory, RssAnon +
    RssShmem), in KiB: the resident set without the pages of library and program files, which
    are page cache the kernel may drop and every program that maps the same library shares."""
    own = 0
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(("RssAnon:", "RssShmem:")):
                own += int(line.split()[1])
    return own


def summary(path):
    values = {}
    with open(path) as lines:
        for line in lines:
            fields = line.split()
            if len(fields) >= 4 and fields[1] != "failed":
                values.setdefault((fields[1], fields[0]), []).append(float(fields[3]))
                for extra in fields[4:]:
                    key, _, number = extra.partition("=")
                    if key == "cpu_ms":
                        values.setdefault((fields[1] + ":cpu", fields[0]), []).append(
                            float(number))
    medians = {}
    for (what, name), numbers in sorted(values.items()):
        numbers.sort()
        median = numbers[(len(numbers) - 1) // 2]
        medians[(what, name)] = median
        print(f"{what:14} {name:8} min {numbers[0]:10.3f}  median {median:10.3f}  "
              f"max {numbers[-1]:10.3f}  (n={len(numbers)})")
    for (what, name), median in sorted(medians.items()):
        for own in ("ko", "window"):
            mine = medians.get((what, own))
            if name != own and mine is not None and median > 0:
                print(f"ratio {what:14} {own} / {name:8} = {mine / median:.2f}")


def median(numbers):
    numbers = sorted(numbers)
    return numbers[(len(numbers) - 1) // 2]


def pairs(path, first, second):
    """Compares two editors measured in the same rounds, round by round: a round's ratio has
    both runs under the same load."""
    values = {}
    with open(path) as lines:
        for line in lines:
            fields = line.split()
            if len(fields) >= 4 and fields[1] != "failed":
                values.setdefault(fields[1], {}).setdefault(int(fields[2]), {})[fields[0]] = \
                    float(fields[3])
    for what, rounds in sorted(values.items()):
        both = [r for r in rounds.values() if first in r and second in r and r[second] > 0]
        if not both:
            continue
        print(f"{what:10} {first} median {median([r[first] for r in both]):9.1f}  "
              f"{second} median {median([r[second] for r in both]):9.1f}  "
              f"{first} / {second} = {median([r[first] / r[second] for r in both]):.2f}  "
              f"{first} - {second} = {median([r[first] - r[second] for r in both]):+.1f}  "
              f"(rounds={len(both)})")


def main():
    if sys.argv[1] == "summary":
        summary(sys.argv[2])
        return
    if sys.argv[1] == "pairs":
        pairs(sys.argv[2], sys.argv[3], sys.argv[4])
        return
    text, rounds, what = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    if what == "cp":  # a copy of the text beside it, flushed to the disk
        for round_no in range(1, rounds + 1):
            start = now_ms()
            shutil.copyfile(text, text + ".copy")
            with open(text + ".copy", "rb+") as copy:
                os.fsync(copy.fileno())
            report("cp+fsync", "save", round_no, now_ms() - start)
            os.unlink(text + ".copy")
        return
    editors = []
    for entry in sys.argv[4:]:
        name, command = entry.split("=", 1)
        editors.append((name, shlex.split(command)))
    for round_no in range(1, rounds + 1):
        # Paired rounds: who starts first changes, so that a machine busy at one moment does
        # not always weigh on the same editor.
        turn = editors[(round_no - 1) % len(editors):] + editors[:(round_no - 1) % len(editors)]
        for name, argv in (turn if what == "first" else editors):
            try:
                if what in ("idle", "first"):
                    run_idle(name, argv, text, round_no, peak=what == "first")
                elif what == "wide":
                    run_wide(name, argv, text, round_no)
                else:
                    run(name, argv, text, round_no, what)
            except (TimeoutError, EOFError) as failure:
                print(f"{name} failed {round_no} {failure!r}", file=sys.stderr, flush=True)


if __name__ == "__main__":
    main()
