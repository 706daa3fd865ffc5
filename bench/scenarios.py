#!/usr/bin/env python3
"""Runs every benchmark scenario and prints the table (bench/run prepares what it needs).

Usage: scenarios.py WORK_DIR FAST_BIN_DIR REFERENCE_BIN_DIR MEASURE_TOOL

Each scenario is a group of commands: the program, its floors and the peers. After one
warm-up run of each, the commands run in turn, RUNS times round, so that a slow patch
of the machine hits all of them alike; medians and ratios come from those runs. The
output of every run of kalvio and kvmerge must equal, byte for byte, that of the
reference build, or the run counts as failed.
"""

import filecmp
import os
import statistics
import sys

RUNS = int(os.environ.get("BENCH_RUNS", "5"))
PEER_CPU_SECONDS = int(os.environ.get("BENCH_PEER_CPU", "60"))
ONLY = os.environ.get("BENCH_ONLY", "")  # comma-separated scenario keys (typical, a365-100k...)

# The medians of kalvio's long listings of 100,000 lines in the table before later days
# read their lines back by offset: no later table may be slower.
EARLIER_MEDIANS = {"a30-100k": 0.0468, "a365-100k": 0.4250}

# The moment of every run: a Monday evening in Japan. Fixed through libfaketime so that
# the on-air marks and today's clock, and so the outputs, are the same in every run;
# floors and peers run under it too, so all pay its small start-up cost alike.
CLOCK = "2026-12-21 21:10:00"
YESTERDAY, TODAY = "2026-12-20", "2026-12-21"


def days_listed(extra):
    """Days that kalvio lists with the default modes and -a<extra>."""
    return 3 + max(0, extra - 1)


def last_day(days):
    import datetime
    return datetime.date(2026, 12, 20) + datetime.timedelta(days=days - 1)


def peer_commands(d, name, days):
    end = last_day(days)
    months = "12/2026" if end.year == 2026 else "12/2026-%d/%d" % (end.month, end.year)
    return [
        ("remind", ["remind", "-q", "-r", "%s/%s.rem" % (d, name), YESTERDAY, "*%d" % days]),
        ("calendar", ["calendar", "-f", "%s/%s.calendar" % (d, name), "-t", TODAY.replace("-", ""),
                      "-B", "1", "-A", str(days - 2)]),
        # gcal looks a resource file up in its own folders unless the name starts with "./".
        ("gcal", ["gcal", "-f", "./%s/%s.gcal" % (d, name), "-u", "-c",
                  "-P", "i%s#%s" % (YESTERDAY.replace("-", ""), end.strftime("%Y%m%d")), months]),
    ]


class Command:
    def __init__(self, key, label, argv, role, lines_days=0, output_file=None):
        self.key, self.label, self.argv, self.role = key, label, argv, role
        self.lines_days = lines_days    # lines scanned in all (lines x listed days)
        self.output_file = output_file  # a file the command writes besides stdout
        self.times, self.rss, self.failure = [], 0, None
        self.stdout = None
        self.reference = None           # (stdout, written file) of the reference build

    def median(self):
        return statistics.median(self.times) if self.times and not self.failure else None


class Group:
    def __init__(self, key, title, base, commands, weight=None, runs=None):
        self.key, self.title, self.base, self.commands = key, title, base, commands
        self.weight = weight  # (lines, days) of a listing, to skip peers already too slow
        self.runs = runs or RUNS

    def command(self, key):
        return next((c for c in self.commands if c.key == key), None)


def line_count(path):
    with open(path, "rb") as f:
        return sum(chunk.count(b"\n") for chunk in iter(lambda: f.read(1 << 20), b""))


def scenarios(work, fast):
    # Paths relative to the work folder, where every command runs: both programs read
    # an argument that begins with '/' as an option.
    d, out = "data", "out"
    fast = os.path.relpath(fast, work)
    lines = {n: line_count("%s/data/%s.dat" % (work, n)) for n in ("s2k", "s100k", "s1m")}
    groups = []

    f = d + "/s2k.dat"
    cmds = [Command("program", "kalvio -m -c", [fast + "/kalvio", "-m", "-c", f], "program",
                    lines["s2k"] * 3),
            Command("cat", "cat FILE > /dev/null", ["cat", f], "floor"),
            Command("wc", "wc -l FILE x3", ["wc", "-l"] + [f] * 3, "floor")]
    cmds += [Command(k, k, a, "peer") for k, a in peer_commands(d, "s2k", 3)]
    # A run of a few milliseconds: many more rounds, so that a busy moment of the
    # machine doesn't decide the median.
    groups.append(Group("typical", "typical: %d lines, default days (3)" % lines["s2k"], "cat", cmds,
                        (lines["s2k"], 3), runs=RUNS * 8))

    for name, size in (("s100k", "100k"), ("s1m", "1m")):
        for extra in (30, 365):
            days = days_listed(extra)
            f = "%s/%s.dat" % (d, name)
            cmds = [Command("program", "kalvio -m -c -a%d" % extra,
                            [fast + "/kalvio", "-m", "-c", "-a%d" % extra, f], "program", lines[name] * days),
                    Command("wc", "wc -l FILE x%d" % days, ["wc", "-l"] + [f] * days, "floor")]
            cmds += [Command(k, k, a, "peer") for k, a in peer_commands(d, name, days)]
            groups.append(Group("a%d-%s" % (extra, size), "-a%d: %d lines, %d days" % (extra, lines[name], days),
                                "wc", cmds, (lines[name], days)))

    for name, size in (("s100k", "100k"), ("s1m", "1m")):
        f = "%s/%s.dat" % (d, name)
        o = "%s/sorted-%s.dat" % (out, name)
        cmds = [Command("program", "kvmerge -s", [fast + "/kvmerge", "-s", "-f" + f, "-o" + o], "program",
                        output_file=o),
                Command("sort", "LC_ALL=C sort -u", ["sort", "-u", f, "-o", out + "/sort-u.txt"], "floor")]
        groups.append(Group("sort-" + size, "kvmerge -s: %d lines" % lines[name], "sort", cmds))

    f, a = d + "/s1m.dat", d + "/add10k.dat"
    o = out + "/merged.dat"
    cmds = [Command("program", "kvmerge DATA ADDITION", [fast + "/kvmerge", "-o" + o, f, a], "program",
                    output_file=o),
            Command("sort", "LC_ALL=C sort -u", ["sort", "-u", f, a, "-o", out + "/sort-u.txt"], "floor")]
    groups.append(Group("merge-1m", "merge: %d-line addition into %d lines" % (line_count(work + "/" + a), lines["s1m"]),
                        "sort", cmds))
    return [g for g in groups if not ONLY or g.key in ONLY.split(",")]


def environment(work):
    env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LC_ALL": "C", "TZ": "JST-9",
           "HOME": work + "/home", "TEMP": work + "/tmp", "FAKETIME": CLOCK}
    for lib in ("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                "/usr/lib/faketime/libfaketime.so.1"):
        if os.path.exists(lib):
            env["LD_PRELOAD"] = lib
            return env
    sys.exit("libfaketime is missing (Debian package faketime)")


def run_once(measure, argv, env, stdout_path, cpu_limit):
    """(seconds, peak RSS in KiB, status) of one run; status is "0" on success."""
    import subprocess
    res = subprocess.run([measure, stdout_path, str(cpu_limit)] + argv, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    fields = res.stdout.decode().split()
    if res.returncode != 0 or len(fields) < 3:
        return None, 0, "could not run: " + res.stderr.decode(errors="replace").strip()
    return int(fields[0]) / 1e9, int(fields[1]), " ".join(fields[2:])


def same(a, b):
    return os.path.exists(a) and os.path.exists(b) and filecmp.cmp(a, b, shallow=False)


def make_references(work, reference, groups, env, measure):
    ref_dir = work + "/ref"
    os.makedirs(ref_dir, exist_ok=True)
    for g in groups:
        for c in g.commands:
            if c.role != "program":
                continue
            argv = [os.path.relpath(reference, work) + "/" + os.path.basename(c.argv[0])] + c.argv[1:]
            stdout = "%s/%s.stdout" % (ref_dir, g.key)
            _, _, status = run_once(measure, argv, env, stdout, 0)
            kept = None
            if c.output_file:
                kept = "%s/%s.output" % (ref_dir, g.key)
                if os.path.exists(work + "/" + c.output_file):
                    os.replace(work + "/" + c.output_file, kept)
            c.reference = (stdout, kept, status)


def check(c, status, work):
    stdout, output, ref_status = c.reference
    if status != ref_status:
        return "status %s, the reference build's %s" % (status, ref_status)
    if not same(c.stdout, stdout):
        return "output differs from the reference build's"
    if output and not same(work + "/" + c.output_file, output):
        return "written file differs from the reference build's"
    return None


def too_heavy(slow, g):
    """A peer that ran out of time on a listing no heavier than this one is not run again."""
    return slow is not None and g.weight is not None and g.weight[0] >= slow[0] and g.weight[1] >= slow[1]


def measure_groups(groups, env, measure, work):
    slow_peers = {}
    for g in groups:
        print("  " + g.title, file=sys.stderr, flush=True)
        for c in g.commands:
            c.stdout = "%s/out/%s-%s.stdout" % (work, g.key, c.key) if c.role != "floor" else "/dev/null"
            if c.role == "peer" and too_heavy(slow_peers.get(c.key), g):
                c.failure = "over %d s CPU on a lighter listing" % PEER_CPU_SECONDS
        for round_no in range(g.runs + 1):
            for c in g.commands:
                if c.failure:
                    continue
                limit = PEER_CPU_SECONDS if c.role == "peer" else 0
                seconds, rss, status = run_once(measure, c.argv, env, c.stdout, limit)
                if seconds is None:
                    c.failure = status
                elif c.role == "peer" and status in ("signal 24", "signal 9"):
                    c.failure = "over %d s CPU" % PEER_CPU_SECONDS
                    slow_peers[c.key] = g.weight
                elif c.role == "program":
                    c.failure = check(c, status, work)
                elif c.role == "floor" and status != "0":
                    c.failure = "status " + status
                if c.failure:
                    continue
                c.rss = max(c.rss, rss)
                if round_no > 0:
                    c.times.append(seconds)


def fmt_time(t):
    return "%.1f ms" % (t * 1e3) if t < 1 else "%.2f s" % t


def report(groups):
    rows = []
    for g in groups:
        base = g.command(g.base).median()
        rows.append(("**%s**" % g.title, "", "", "", ""))
        for c in g.commands:
            t = c.median()
            if t is None:
                rows.append((c.label, c.failure or "no runs", "", "", ""))
                continue
            ratio = "%.2f" % (t / base) if base else ""
            rate = "%.0f M" % (c.lines_days / t / 1e6) if c.lines_days else ""
            rows.append((c.label, fmt_time(t), ratio, rate, "%.1f MiB" % (c.rss / 1024)))
    head = ("command", "median", "x floor", "lines/s", "peak RSS")
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(5)]
    line = lambda r: "| " + " | ".join(r[i].ljust(widths[i]) for i in range(5)) + " |"
    print(line(head))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


def targets(groups):
    by_key = {g.key: g for g in groups}
    if len(by_key) < 8:
        return ["(targets are judged on a full run)"]
    out = []

    def verdict(name, ok, detail):
        out.append("- %s: %s (%s)" % (name, "met" if ok else "NOT met", detail))

    def ratio(key, a, b):
        ta, tb = by_key[key].command(a).median(), by_key[key].command(b).median()
        return ta / tb if ta and tb else None

    def x(r):
        return "%.2f x" % r if r else "no time"

    def peers(key):
        t = by_key[key].command("program").median()
        slower, unable = [], []
        for peer in ("remind", "calendar", "gcal"):
            tp = by_key[key].command(peer).median()
            if tp is None:
                unable.append(peer)
            elif t is None or t >= tp:
                slower.append(peer)
        return t is not None and not slower, "slower than: %s; peers that did not finish: %s" % (
            ", ".join(slower) or "none", ", ".join(unable) or "none")

    r = ratio("typical", "program", "cat")
    verdict("typical run at most 1.2 x the cat floor", r is not None and r <= 1.2, x(r))
    verdict("typical run faster than every peer", *peers("typical"))
    c = by_key["a365-100k"].command("program")
    rate = c.lines_days / c.median() / 1e6 if c.median() else 0
    verdict("-a365 on 100,000 lines at least 50 M lines/s", rate >= 50, "%.0f M lines/s" % rate)
    r = ratio("a365-100k", "program", "wc")
    verdict("-a365 on 100,000 lines at most 4 x the repeated wc -l floor", r is not None and r <= 4, x(r))
    verdict("-a365 on 100,000 lines faster than every peer that lists the days", *peers("a365-100k"))
    for key in ("a30-1m", "a365-1m"):
        t, tp = by_key[key].command("program").median(), by_key[key].command("gcal").median()
        if tp is None:
            ok, detail = t is not None, "gcal did not finish"
        else:
            ok, detail = t is not None and tp >= 3 * t, "%.1f x" % (tp / t) if t else "no time"
        verdict("%s on 1,000,000 lines at least 3 x faster than gcal" % key.split("-")[0], ok, detail)
    for key, earlier in EARLIER_MEDIANS.items():
        t = by_key[key].command("program").median()
        verdict("%s on 100,000 lines no slower than the earlier %s" % (key.split("-")[0], fmt_time(earlier)),
                t is not None and t <= earlier, fmt_time(t) if t else "no time")
    r = ratio("sort-1m", "program", "sort")
    verdict("kvmerge -s on 1,000,000 lines within 3 x sort -u", r is not None and r <= 3, x(r))
    rss = {g.key: g.command("program").rss for g in groups if g.key == "typical" or g.key.startswith("a")}
    ok = all(rss.values()) and max(rss.values()) <= 4096
    verdict("kalvio peak RSS at most 4 MiB at every size", ok,
            ", ".join("%s %.1f MiB" % (k, v / 1024) for k, v in rss.items()))
    krss = max(by_key[k].command("program").rss for k in ("sort-1m", "merge-1m"))
    verdict("kvmerge peak RSS at most 8 MiB at 1,000,000 lines", 0 < krss <= 8192, "%.1f MiB" % (krss / 1024))
    return out


def main(argv):
    work, fast, reference, measure = argv[1:5]
    work = os.path.abspath(work)
    os.chdir(work)
    env = environment(work)
    for sub in ("out", "tmp", "home"):
        os.makedirs("%s/%s" % (work, sub), exist_ok=True)
    groups = scenarios(work, fast)
    print("reference outputs (%s)" % reference, file=sys.stderr, flush=True)
    make_references(work, reference, groups, env, measure)
    print("measuring: 1 warm-up and %d runs of each command (%d of the typical run)" % (RUNS, RUNS * 8),
          file=sys.stderr, flush=True)
    measure_groups(groups, env, measure, work)
    report(groups)
    print()
    print("Targets:")
    for line in targets(groups):
        print(line)


if __name__ == "__main__":
    main(sys.argv)
