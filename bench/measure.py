#!/usr/bin/env python3
"""The door's performance figures, each measured beside its peer or limit in the same run.

Run by bench/run, which builds the door and makes the joke files; by hand:

  bench/measure.py --door BUILD/gagspinner --bench BUILD/gag_bench --big DIR --small DIR
                   [--quick]

DIR holds a zrb-joke.txt. Every figure is a ratio or a count; nothing here fails because the
machine is slow. Prints a Markdown table on standard output, progress on standard error.
"""

import argparse
import fcntl
import os
import re
import resource
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

FRAME_COUNT = 78
# A pass over a big joke file is held to wc -l's over the same file: both read every byte of
# it once from the page cache.
SCAN_LIMIT = 1.0
COLUMN = 31
# A BBS caller's terminal: the door then sends the colours as the original did. (A local
# xterm gets them spelt out for its palette, and frame 1 below would not be found.)
CALLER_ENV = dict(os.environ, TERM="ansi")
# The first frame of the closing animation as it reaches the caller, after its cursor move.
FRAME_ONE = re.compile(rb"\x1b\[(\d+);31H\x1b\[0m\x1b\[1;30mS {16}\x1b\[0m")


def log(message):
    print(message, file=sys.stderr, flush=True)


def monotonic():
    return time.monotonic()


# ---------------------------------------------------------------------------------------------
# Processes on pipes


def spawn_timed(argv, stdin_bytes=None, stdout_path=os.devnull):
    """Runs argv to its end and gives (wall seconds, exit status); stdin is a pipe holding
    stdin_bytes and then its end, or /dev/null."""
    actions = []
    read_end = None
    if stdin_bytes is not None:
        read_end, write_end = os.pipe()
        os.write(write_end, stdin_bytes)
        os.close(write_end)
        actions.append((os.POSIX_SPAWN_DUP2, read_end, 0))
    else:
        actions.append((os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0))
    actions.append((os.POSIX_SPAWN_OPEN, 1, stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC,
                    0o644))
    start = monotonic()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    wall = monotonic() - start
    if read_end is not None:
        os.close(read_end)
    return wall, os.waitstatus_to_exitcode(status)


def peak_rss_kib(argv, stdin_bytes=None):
    """ru_maxrss of argv run under GNU time. A child forked from this interpreter would carry
    the interpreter's own peak into its figure; time is a small C program."""
    with tempfile.NamedTemporaryFile(mode="r") as report:
        _, status = spawn_timed(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv,
                                stdin_bytes)
        if status != 0:
            raise RuntimeError(f"{argv} under time ended with {status}")
        return int(report.read().split()[-1])


def resident_at_exit_kib(argv, stdin_bytes=None):
    """The exact resident KiB (smaps_rollup, a page-table walk) of argv as it enters exit_group,
    where strace holds it for a moment; None without strace. ru_maxrss is read from counters the
    kernel folds per CPU in batches, and for a run this short it can fall a hundred KiB or more
    below the truth, by a different amount for each program."""
    strace = shutil.which("strace")
    if strace is None:
        return None
    read_end = None
    if stdin_bytes is not None:
        read_end, write_end = os.pipe()
        os.write(write_end, stdin_bytes)
        os.close(write_end)
        stdin = read_end
    else:
        stdin = subprocess.DEVNULL
    tracer = subprocess.Popen([strace, "-qq", "-o", os.devnull, "-e", "trace=exit_group",
                               "-e", "inject=exit_group:delay_enter=200000"] + argv,
                              stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if read_end is not None:
        os.close(read_end)
    found = None
    deadline = monotonic() + 10
    while found is None and tracer.poll() is None and monotonic() < deadline:
        try:
            with open(f"/proc/{tracer.pid}/task/{tracer.pid}/children") as f:
                children = f.read().split()
            for child in children:
                with open(f"/proc/{child}/syscall") as f:
                    if f.read().split()[:1] != ["231"]:  # exit_group on x86-64
                        continue
                with open(f"/proc/{child}/smaps_rollup") as f:
                    found = int(re.search(r"^Rss:\s+(\d+)", f.read(), re.M).group(1))
        except (OSError, AttributeError):
            pass
        time.sleep(0.0002)
    tracer.wait()
    return found


def median_of(runs, measure):
    return statistics.median(measure() for _ in range(runs))


# ---------------------------------------------------------------------------------------------
# Processes on ptys


class PtyDoor:
    """One program on a new 80x25 pty: the pty is its controlling terminal and its stdio."""

    def __init__(self, argv, env=None):
        self.master, slave = os.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.pid = os.fork()
        if self.pid == 0:  # child: nothing but system calls until exec
            try:
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                os.closerange(3, 65536)
                os.execve(argv[0], argv, env if env is not None else CALLER_ENV)
            finally:
                os._exit(127)
        os.close(slave)
        os.set_blocking(self.master, False)
        self.output = bytearray()
        self.row = None              # the animation's row, once frame 1 has been seen
        self.frame_one_at = []       # when each frame 1 start was read
        self.frames = 0              # frames seen since the first frame 1
        self.exit_status = None
        self.exited_at = None
        self.pidfd = os.pidfd_open(self.pid)

    def pump(self):
        """Takes what the pty has; False when the other side is closed."""
        try:
            chunk = os.read(self.master, 65536)
        except BlockingIOError:
            return True
        except OSError:  # EIO: every slave descriptor is closed
            return False
        if not chunk:
            return False
        now = monotonic()
        self.output += chunk
        self._scan(now)
        return True

    def _scan(self, now):
        if self.row is None:
            match = FRAME_ONE.search(self.output)
            if match is None:
                return
            self.row = int(match.group(1))
            self._move = b"\x1b[%d;%dH" % (self.row, COLUMN)
            self._frame_one = match.group(0)
            self._counted_to = match.start()
        # A cursor move too near the end to tell whether frame 1 follows waits for more bytes:
        # frame 1 arrives whole with its move, so its time is never put off.
        stop = len(self.output) - len(self._frame_one) + 1
        at = self.output.find(self._move, self._counted_to)
        while 0 <= at < stop:
            self.frames += 1
            if self.output.startswith(self._frame_one, at):
                self.frame_one_at.append(now)
            at = self.output.find(self._move, at + 1)
        self._counted_to = max(self._counted_to, stop)

    def cpu_ns(self):
        """Time on a CPU so far, from the scheduler's own count."""
        with open(f"/proc/{self.pid}/schedstat") as f:
            return int(f.read().split()[0])

    def send(self, data):
        os.write(self.master, data)

    def reap(self, block):
        if self.exit_status is not None:
            return True
        pid, status = os.waitpid(self.pid, 0 if block else os.WNOHANG)
        if pid == 0:
            return False
        self.exit_status = os.waitstatus_to_exitcode(status)
        if self.exited_at is None:
            self.exited_at = monotonic()
        return True

    def close(self):
        if self.exit_status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.reap(True)
        for fd in (self.master, self.pidfd):
            try:
                os.close(fd)
            except OSError:
                pass


def pump_all(doors, seconds, until=None):
    """Reads every door's pty for `seconds` or until until() holds; returns when either does."""
    deadline = monotonic() + seconds
    poller = select.poll()
    by_fd = {}
    for door in doors:
        poller.register(door.master, select.POLLIN)
        poller.register(door.pidfd, select.POLLIN)
        by_fd[door.master] = door
        by_fd[door.pidfd] = door
    while True:
        left = deadline - monotonic()
        if left <= 0 or (until is not None and until()):
            return
        for fd, _ in poller.poll(max(1, min(int(left * 1000), 50))):
            door = by_fd[fd]
            if fd == door.pidfd:
                if door.exited_at is None:
                    door.exited_at = monotonic()
                poller.unregister(fd)
            elif not door.pump():
                poller.unregister(fd)


def end_with_enter(doors, timeout=30):
    """Sends each door a CR and waits for them all to end; gives the times they took."""
    sent = {}
    for d in doors:
        sent[d.pid] = monotonic()
        d.send(b"\r")
    pump_all(doors, timeout, lambda: all(d.exited_at is not None for d in doors))
    left = [d.pid for d in doors if d.exited_at is None]
    if left:
        raise RuntimeError(f"{len(left)} programs did not end after Enter")
    for d in doors:
        d.reap(True)
    return [d.exited_at - sent[d.pid] for d in doors]


# ---------------------------------------------------------------------------------------------
# The figures


def scan_time(door, big, runs, joke_count="1"):
    """Median wall times of the door on the big file (the Enter waiting) and of `wc -l` on it;
    joke_count "1" shows joke 1 and passes over the rest, "0" counts the jokes first."""
    argv = [door, "--dir", big, joke_count, "0", "0"]
    wc = ["/usr/bin/wc", "-l", os.path.join(big, "zrb-joke.txt")]
    # Check first that the waiting Enter ends the run at the first poll: one frame, status 0.
    with tempfile.NamedTemporaryFile() as out:
        _, status = spawn_timed(argv, b"\r", out.name)
        shown = open(out.name, "rb").read()
    frames = len(re.findall(rb"\x1b\[\d+;31H\x1b\[0m\x1b\[1;30mS ", shown))
    if status != 0 or frames != 1:
        raise RuntimeError(f"scan run: status {status}, {frames} first frames (want 0, 1)")
    spawn_timed(wc)  # both find the file in the page cache
    door_times, wc_times = [], []
    for _ in range(runs):  # interleaved, so that a slow spell hits both
        door_times.append(spawn_timed(argv, b"\r")[0])
        wc_times.append(spawn_timed(wc)[0])
    return statistics.median(door_times), statistics.median(wc_times)


def peak_memory(door, big, small, runs):
    def door_rss(directory):
        return median_of(runs, lambda: peak_rss_kib([door, "--dir", directory, "1", "0", "0"],
                                                    b"\r"))
    cat = median_of(runs, lambda: peak_rss_kib(["/bin/cat", os.path.join(big, "zrb-joke.txt")]))
    return door_rss(big), door_rss(small), cat


def resident_after_scan(door, directory, runs):
    """Exact resident KiB (page-table walk) once the file is read, the door in its animation.
    Address randomisation off, and the heap never trimmed, so that what the run ever touched is
    still there and two runs differ only in what the file made them touch."""
    env = dict(CALLER_ENV, GLIBC_TUNABLES="glibc.malloc.trim_threshold=4294967295")
    argv = ["/usr/bin/setarch", os.uname().machine, "-R", door, "--dir", directory, "1", "0",
            "5000"]
    values = []
    for _ in range(runs):
        d = PtyDoor(argv, env)
        try:
            pump_all([d], 10, lambda: d.row is not None)
            if d.row is None:
                raise RuntimeError("no animation on the pty")
            with open(f"/proc/{d.pid}/smaps_rollup") as f:
                values.append(int(re.search(r"^Rss:\s+(\d+)", f.read(), re.M).group(1)))
        finally:
            d.close()
    return statistics.median(values)


def animation_cpu(door, small, seconds):
    d = PtyDoor([door, "--dir", small, "1", "0", "50"])
    try:
        pump_all([d], 10, lambda: d.row is not None)
        if d.row is None:
            raise RuntimeError("no animation on the pty")
        cpu0, t0, frames0 = d.cpu_ns(), monotonic(), d.frames
        pump_all([d], seconds)
        cpu1, t1, frames1 = d.cpu_ns(), monotonic(), d.frames
        end_with_enter([d])
        return (cpu1 - cpu0) / 1e9, t1 - t0, frames1 - frames0
    finally:
        d.close()


def writes_per_frame(door, small, seconds):
    strace = shutil.which("strace")
    if strace is None:
        return None
    with tempfile.TemporaryDirectory() as tmp:
        trace = os.path.join(tmp, "trace")
        argv = [strace, "-f", "-qq", "-s", "65536", "-o", trace,
                "-e", "trace=write,writev,pwrite64,pwritev,sendto,sendmsg",
                door, "--dir", small, "1", "0", "20"]
        d = PtyDoor(argv)
        try:
            pump_all([d], 20, lambda: d.row is not None)
            if d.row is None:
                raise RuntimeError("no animation on the pty under strace")
            pump_all([d], seconds)
            end_with_enter([d])
        finally:
            d.close()
        lines = [line for line in open(trace, errors="replace") if "(" in line]
    move = "\\33[%d;%dH" % (d.row, COLUMN)
    first = next(i for i, line in enumerate(lines) if move + "\\33[0m\\33[1;30mS " in line)
    last = max(i for i, line in enumerate(lines) if move in line)
    span = lines[first:last + 1]
    frames = sum(line.count(move) for line in span)
    return len(span), frames


def cycle_time(door, small, cycles):
    d = PtyDoor([door, "--dir", small, "1", "0", "20"])
    try:
        pump_all([d], 10 + cycles * 3, lambda: len(d.frame_one_at) > cycles)
        end_with_enter([d])
    finally:
        d.close()
    starts = d.frame_one_at
    if len(starts) < 2:
        raise RuntimeError("fewer than two frame 1 starts seen")
    return [b - a for a, b in zip(starts, starts[1:])]


class BusyCores:
    """One spinning process per core for the length of a `with`, so the door competes for
    every CPU; each is killed by its pid and reaped on the way out."""

    def __init__(self, count=None):
        self.count = count or os.cpu_count() or 1
        self.pids = []

    def __enter__(self):
        for _ in range(self.count):
            pid = os.fork()
            if pid == 0:  # child: spin until killed
                try:
                    while True:
                        pass
                finally:
                    os._exit(0)
            self.pids.append(pid)
        time.sleep(0.2)  # every spinner on a CPU before the measurement starts
        return self

    def __exit__(self, *exc):
        for pid in self.pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        for pid in self.pids:
            os.waitpid(pid, 0)
        return False


class PromptReader:
    """This process, the one that reads the door's pty and times frame 1, on the real-time
    scheduler for the length of a `with`, so that the spinners delay the door and not the
    reading of it; children it forks start on the normal scheduler (SCHED_RESET_ON_FORK). Needs
    root or CAP_SYS_NICE; `self.on` says whether it took."""

    def __enter__(self):
        try:
            os.sched_setscheduler(0, os.SCHED_FIFO | os.SCHED_RESET_ON_FORK,
                                  os.sched_param(1))
            self.on = True
        except (PermissionError, AttributeError, OSError):
            self.on = False
        return self

    def __exit__(self, *exc):
        if self.on:
            os.sched_setscheduler(0, os.SCHED_OTHER, os.sched_param(0))
        return False


def many_doors(kinds, count, seconds):
    """`count` copies of each argv in `kinds` ((argv, animated) pairs), all at once, each on its
    own pty: the CPU each kind took over the same `seconds` once every copy runs, its frames,
    and how long each copy took to end after its Enter. Kinds measured side by side share the
    machine as it is in those seconds; measured one after the other, other work on the machine
    moved their ratio from 1.04 to 1.41 within an hour. Only a door's animation is looked for
    (`animated`); anything else is taken to run once it has written something."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = 3 * count * len(kinds) + 64  # master and pidfd per copy, and some to spare
    if soft < want:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(want, hard), hard))
    with open("/proc/sys/kernel/pty/max") as f_max, open("/proc/sys/kernel/pty/nr") as f_nr:
        free = int(f_max.read()) - int(f_nr.read())
    if free < count * len(kinds):
        raise RuntimeError(f"only {free} ptys free, {count * len(kinds)} wanted")
    groups = [[] for _ in kinds]
    everyone = []

    def running(d, animated):
        return d.row is not None if animated else len(d.output) > 0

    try:
        # Started in turn, so that no kind has the machine to itself while it starts.
        for _ in range(count):
            for group, (argv, _) in zip(groups, kinds):
                group.append(PtyDoor(argv))
                everyone.append(group[-1])

        def all_running():
            return all(running(d, animated) for group, (_, animated) in zip(groups, kinds)
                       for d in group)

        pump_all(everyone, 60, all_running)
        if not all_running():
            raise RuntimeError("not every copy got going")
        cpu0 = [sum(d.cpu_ns() for d in group) for group in groups]
        frames0 = [sum(d.frames for d in group) for group in groups]
        t0 = monotonic()
        pump_all(everyone, seconds)
        cpu1 = [sum(d.cpu_ns() for d in group) for group in groups]
        frames1 = [sum(d.frames for d in group) for group in groups]
        wall = monotonic() - t0
        results = []
        for group, c0, c1, f0, f1 in zip(groups, cpu0, cpu1, frames0, frames1):
            latencies = end_with_enter(group)
            results.append(((c1 - c0) / 1e9, wall, f1 - f0, latencies,
                            {d.exit_status for d in group}))
        return results
    finally:
        for d in everyone:
            d.close()


def first_byte_on_pty(argv):
    """Seconds from the spawn of argv on a new pty (its controlling terminal, its stdio) to the
    first byte on the master, or to its exit when it writes nothing (/bin/true). The child is
    started by posix_spawn as in startup(), never a fork of this interpreter."""
    master, slave = os.openpty()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    name = os.ttyname(slave)
    # A session of its own, so that opening the slave without O_NOCTTY makes it the
    # controlling terminal, as a board's pty is.
    actions = [(os.POSIX_SPAWN_OPEN, 0, name, os.O_RDWR, 0),
               (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
    start = monotonic()
    pid = os.posix_spawn(argv[0], argv, CALLER_ENV, file_actions=actions, setsid=True)
    pidfd = os.pidfd_open(pid)
    try:
        poller = select.poll()
        poller.register(master, select.POLLIN)
        poller.register(pidfd, select.POLLIN)
        if not poller.poll(10000):
            raise RuntimeError(f"{argv[0]} on a pty: nothing in 10 s")
        return monotonic() - start
    finally:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)
        for fd in (master, slave, pidfd):
            os.close(fd)


def joke_startup(door, small, runs):
    """A joke run to its first byte on a pty, and /bin/true the same way, interleaved."""
    argv = [door, "--dir", small, "1", "0", "0"]
    door_times, true_times = [], []
    for _ in range(runs):
        door_times.append(first_byte_on_pty(argv))
        true_times.append(first_byte_on_pty(["/bin/true"]))
    return statistics.median(door_times), statistics.median(true_times)


# A joke file of Japanese and Chinese text in UTF-8: every character two columns wide, so that
# the run looks up the width of each.
CJK_JOKES = ("猫が言った。「ニャー」と。\n犬は黙っていた。\n_\n"
             "为什么程序员分不清万圣节和圣诞节？\n因为 Oct 31 等于 Dec 25。\n_\n") * 8


def cjk_peak_memory(door, directory, runs):
    """ru_maxrss of a UTF-8 run showing a CJK joke (the Enter waiting) and of `cat` of it."""
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, "zrb-joke.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write(CJK_JOKES)
    argv = [door, "--charset", "utf8", "--dir", directory, "1", "0", "0"]
    with tempfile.NamedTemporaryFile() as out:
        _, status = spawn_timed(argv, b"\r", out.name)
        if status != 0 or "程序员".encode() not in open(out.name, "rb").read():
            raise RuntimeError(f"CJK run: status {status}, or no CJK text shown")
    door_kib = median_of(runs, lambda: peak_rss_kib(argv, b"\r"))
    cat_kib = median_of(runs, lambda: peak_rss_kib(["/bin/cat", path]))
    return door_kib, cat_kib, exact_pair(argv, ["/bin/cat", path], runs)


def exact_pair(door_argv, cat_argv, runs):
    """Medians of the exact resident KiB at exit of the door (the Enter waiting) and of cat,
    or None where strace is missing or never caught the exit."""
    door = [resident_at_exit_kib(door_argv, b"\r") for _ in range(runs)]
    cat = [resident_at_exit_kib(cat_argv) for _ in range(runs)]
    door, cat = [v for v in door if v], [v for v in cat if v]
    if not door or not cat:
        return None
    return statistics.median(door), statistics.median(cat)


def seen_cost(door, small, directory, callers, runs):
    """Median wall time of a run that remembers its caller in a memory file of `callers`
    others (--seen), and of the same run without --seen, interleaved."""
    memory = os.path.join(directory, "seen.txt")
    base = [door, "--dir", small]
    for i in range(callers):  # the memory file as that many callers' runs leave it
        _, status = spawn_timed(base[:1] + ["--seen", memory, "--seen-caller", f"caller{i}"] +
                                base[1:] + ["0", "0", "0"], b"\r")
        if status != 0:
            raise RuntimeError(f"--seen run for caller{i}: status {status}")
    with_seen = base[:1] + ["--seen", memory, "--seen-caller", f"caller{callers // 2}"] + \
        base[1:] + ["0", "0", "0"]
    without = base + ["0", "0", "0"]
    seen_times, plain_times = [], []
    for _ in range(runs):
        seen_times.append(spawn_timed(with_seen, b"\r")[0])
        plain_times.append(spawn_timed(without, b"\r")[0])
    return statistics.median(seen_times), statistics.median(plain_times), os.path.getsize(memory)


def startup(door, runs):
    # The usage failure: too few numbers, so the door prints its notice and returns.
    with tempfile.NamedTemporaryFile() as out:
        _, status = spawn_timed([door], None, out.name)
        if b"Not enough command line arguments" not in open(out.name, "rb").read():
            raise RuntimeError("no usage notice from the door without arguments")
    door_times, true_times = [], []
    for _ in range(runs):
        door_times.append(spawn_timed([door])[0])
        true_times.append(spawn_timed(["/bin/true"])[0])
    return statistics.median(door_times), statistics.median(true_times)


# ---------------------------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--door", required=True)
    parser.add_argument("--big", required=True, help="directory of the big joke file")
    parser.add_argument("--small", required=True, help="directory of the 1 KiB joke file")
    parser.add_argument("--utf8", help="directory of the big joke file in UTF-8 (Russian)")
    parser.add_argument("--bench", help="gag_bench, for the frame floor beside the doors")
    parser.add_argument("--doors", type=int, default=500)
    parser.add_argument("--quick", action="store_true", help="shorter runs, fewer repeats")
    args = parser.parse_args()
    quick = args.quick
    door = os.path.abspath(args.door)
    # The door's file as a reader of the disk finds it, as `cat`'s is: just linked, its pages
    # sit in the page cache as the linker wrote them, in larger pieces that a fault maps whole.
    fd = os.open(door, os.O_RDONLY)
    try:
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)
    big_mib = round(os.path.getsize(os.path.join(args.big, "zrb-joke.txt")) / 2**20)
    rows = []

    def row(figure, measured, peer, verdict):
        rows.append((figure, measured, peer, verdict))

    def met(ok):
        return "met" if ok else "**missed**"

    log("scan of the big file ...")
    door_s, wc_s = scan_time(door, args.big, 3 if quick else 9)
    ratio = door_s / wc_s
    row(f"scan the {big_mib} MiB file (joke 1 chosen, rest read, Enter waiting)",
        f"{door_s * 1000:.1f} ms", f"`wc -l`: {wc_s * 1000:.1f} ms",
        f"{ratio:.2f} × (≤ {SCAN_LIMIT} ×) {met(ratio <= SCAN_LIMIT)}")

    if args.utf8:
        log("scan of the big UTF-8 file ...")
        utf8_mib = round(os.path.getsize(os.path.join(args.utf8, "zrb-joke.txt")) / 2**20)
        door_s, wc_s = scan_time(door, args.utf8, 3 if quick else 9)
        ratio = door_s / wc_s
        row(f"scan the {utf8_mib} MiB UTF-8 file (Russian; joke 1 chosen, rest read, Enter waiting)",
            f"{door_s * 1000:.1f} ms", f"`wc -l`: {wc_s * 1000:.1f} ms",
            f"{ratio:.2f} × (≤ {SCAN_LIMIT} ×) {met(ratio <= SCAN_LIMIT)}")

    log("count of the big file ...")
    door_s, wc_s = scan_time(door, args.big, 3 if quick else 9, "0")
    ratio = door_s / wc_s
    row(f"count and scan the {big_mib} MiB file (JOKE_COUNT 0: counted, then a joke drawn and shown)",
        f"{door_s * 1000:.1f} ms", f"`wc -l`: {wc_s * 1000:.1f} ms",
        f"{ratio:.2f} × (≤ {SCAN_LIMIT} ×) {met(ratio <= SCAN_LIMIT)}")

    log("peak memory ...")
    runs = 3 if quick else 9
    big_kib, small_kib, cat_kib = peak_memory(door, args.big, args.small, runs)
    exact_big = resident_after_scan(door, args.big, 3 if quick else 5)
    exact_small = resident_after_scan(door, args.small, 3 if quick else 5)
    exact_diff = exact_big - exact_small
    row(f"peak memory on the {big_mib} MiB file", f"{big_kib:.0f} KiB (ru_maxrss); "
        f"resident after the scan: {exact_big} KiB",
        f"1 KiB file: {small_kib:.0f} KiB; resident: {exact_small} KiB",
        f"difference {exact_diff:+d} KiB resident (≤ 64 KiB) {met(exact_diff <= 64)}; "
        f"by ru_maxrss {big_kib - small_kib:+.0f} KiB")
    def memory_row(figure, door_kib, cat_kib, exact):
        # Judged on the exact resident set at exit where strace can take it; ru_maxrss beside.
        by_rss = door_kib / cat_kib
        if exact is None:
            row(figure, f"{door_kib:.0f} KiB (ru_maxrss)", f"`cat` of the same file: "
                f"{cat_kib:.0f} KiB", f"{by_rss:.2f} × (≤ 1.10 ×) {met(by_rss <= 1.10)}")
            return
        ratio = exact[0] / exact[1]
        row(figure, f"{exact[0]:.0f} KiB resident at exit; ru_maxrss {door_kib:.0f} KiB",
            f"`cat` of the same file: {exact[1]:.0f} KiB; ru_maxrss {cat_kib:.0f} KiB",
            f"{ratio:.2f} × (≤ 1.10 ×) {met(ratio <= 1.10)}; by ru_maxrss {by_rss:.2f} ×")

    memory_row("peak memory", big_kib, cat_kib,
               exact_pair([door, "--dir", args.big, "1", "0", "0"],
                          ["/bin/cat", os.path.join(args.big, "zrb-joke.txt")], runs))

    log("peak memory of a CJK joke in UTF-8 ...")
    with tempfile.TemporaryDirectory() as tmp:
        cjk_kib, cat_kib, exact = cjk_peak_memory(door, os.path.join(tmp, "cjk"), runs)
    memory_row("peak memory, a CJK joke shown in UTF-8 (`--charset utf8`, Enter waiting)",
               cjk_kib, cat_kib, exact)

    log("--seen with a memory of 500 callers ...")
    with tempfile.TemporaryDirectory() as tmp:
        seen_s, plain_s, seen_bytes = seen_cost(door, args.small, tmp, 500, 9 if quick else 51)
    row("a run with `--seen` (JOKE_COUNT 0, Enter waiting), the memory holding 500 callers",
        f"{seen_s * 1000:.2f} ms; the file {seen_bytes / 1024:.0f} KiB",
        f"the same run without `--seen`: {plain_s * 1000:.2f} ms",
        f"{seen_s / plain_s:.2f} ×, {(seen_s - plain_s) * 1000:+.2f} ms a run")

    seconds = 3 if quick else 10
    log(f"animation CPU over {seconds} s ...")
    cpu, wall, frames = animation_cpu(door, args.small, seconds)
    share = cpu / wall * 100
    row(f"CPU while the animation runs {seconds} s at 50 ms frames on a pty",
        f"{cpu * 1000:.2f} ms CPU, {frames} frames", f"wall: {wall:.2f} s",
        f"{share:.3f} % of one core (≤ 0.5 %) {met(share <= 0.5)}")

    log("writes per frame under strace ...")
    counted = writes_per_frame(door, args.small, 1 if quick else 3)
    if counted is None:
        row("writes per animation frame", "strace missing", "", "not measured")
    else:
        writes, frames = counted
        row("writes per animation frame", f"{writes} writes", f"frames shown: {frames}",
            f"{writes / frames:.3f} per frame (1) {met(writes == frames)}")

    nominal = FRAME_COUNT * 0.020
    for loaded in (False, True):
        log("cycle time" + (f" with {os.cpu_count()} busy cores" if loaded else "") + " ...")
        prompt = ""
        if loaded:
            with BusyCores(), PromptReader() as reader:
                cycles = cycle_time(door, args.small, 1 if quick else 4)
            prompt = "; the reader real-time" if reader.on else "; the reader not prioritised"
        else:
            cycles = cycle_time(door, args.small, 1 if quick else 4)
        worst = max(cycles, key=lambda c: abs(c - nominal))
        off = (worst / nominal - 1) * 100
        row("one animation cycle at 20 ms frames" +
            (f", every core busy ({os.cpu_count()} spinners{prompt})" if loaded else ", idle"),
            "; ".join(f"{c * 1000:.1f} ms" for c in cycles),
            f"78 × 20 ms = {nominal * 1000:.0f} ms",
            f"worst {off:+.2f} % (within 0.5 %) {met(abs(off) <= 0.5)}")

    count = min(args.doors, 50) if quick else args.doors
    log(f"{count} doors at once for {seconds} s ...")
    kinds = [([door, "--dir", args.small, "1", "0", "100"], True)]
    if args.bench:
        log(f"... beside {count} frame floors")
        kinds.append(([os.path.abspath(args.bench), "--frame-floor", "100"], False))
    measured = many_doors(kinds, count, seconds)
    cpu, wall, frames, latencies, statuses = measured[0]
    share = cpu / wall * 100
    worst = max(latencies) * 1000
    floor = None
    if args.bench:
        floor_cpu, floor_wall, _, _, _ = measured[1]
        floor = floor_cpu / floor_wall * 100
    against_floor = "" if floor is None else \
        f"{share / floor:.2f} × the floors (≤ 1.15 ×) {met(share / floor <= 1.15)}; "
    row(f"{count} doors at once, each on its own pty, 100 ms frames, {seconds} s" +
        ("" if floor is None else ", beside as many frame floors"),
        f"{cpu * 1000:.0f} ms CPU in all, {frames} frames; Enter to end: median "
        f"{statistics.median(latencies) * 1000:.0f} ms, worst {worst:.0f} ms",
        f"one core: {wall:.2f} s" + ("" if floor is None else
                                     f"; the {count} frame floors in the same seconds: "
                                     f"{floor:.2f} % of one core"),
        f"{share:.2f} % of one core (≤ 10 %) {met(share <= 10)}; {against_floor}"
        f"worst end {worst:.0f} ms (≤ 150 ms) {met(worst <= 150)}; "
        f"exit statuses {sorted(statuses)}")

    log("start-up ...")
    door_s, true_s = startup(door, 50 if quick else 300)
    ratio = door_s / true_s
    row("start-up to the usage failure (no arguments)", f"{door_s * 1e6:.0f} µs",
        f"`/bin/true`: {true_s * 1e6:.0f} µs", f"{ratio:.2f} × (≤ 1.15 ×) {met(ratio <= 1.15)}")

    log("start-up of a joke run on a pty ...")
    door_s, true_s = joke_startup(door, args.small, 50 if quick else 300)
    ratio = door_s / true_s
    row("start-up of a joke run to its first byte on a pty (its controlling terminal)",
        f"{door_s * 1e6:.0f} µs", f"`/bin/true` on a pty, to its end: {true_s * 1e6:.0f} µs",
        f"{ratio:.2f} × (≤ 1.15 ×) {met(ratio <= 1.15)}")

    print("| figure | measured | peer or limit, same run | result |")
    print("|---|---|---|---|")
    for figure, measured, peer, verdict in rows:
        print(f"| {figure} | {measured} | {peer} | {verdict} |")


if __name__ == "__main__":
    main()
