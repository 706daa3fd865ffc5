"""Helpers of the calendar tests: the fixture in CP932, runs of the built programs at
a fixed moment (libfaketime), kalvio's listing read back into entries, and the
calendar expanded by an independent RFC 5545 implementation (icalendar with
recurring_ical_events, Debian's python3 packages)."""

import collections
import datetime
import glob
import os
import re
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "every_form.u8")
TZ = "JST-9"


def fixture_text():
    with open(FIXTURE, encoding="utf-8") as f:
        return f.read()


def write_schedule(folder, text, name="KALVIO.DAT", encoding="cp932"):
    """The schedule as a user keeps it: CR LF line ends, CP932 unless told."""
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(text.replace("\n", "\r\n").encode(encoding))
    return path


def scratch():
    return tempfile.TemporaryDirectory(prefix="kalvio-kvical-")


def _faketime_env(program, moment):
    libs = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    if not libs:
        raise SystemExit("libfaketime is missing (Debian package faketime)")
    return {"LD_PRELOAD": libs[0], "FAKETIME": moment, "FAKETIME_DONT_FAKE_MONOTONIC": "1"}


def read_back(ics):
    """The calendar read back by libical (the tool this build made) and by icalendar
    (read_back.py); raises when either fails or the two read it differently."""
    tool = os.environ.get("KVICAL_LIBICAL_READ_BACK")
    if not tool:
        raise SystemExit("KVICAL_LIBICAL_READ_BACK is not set")
    by_libical = subprocess.run([tool], input=ics, capture_output=True)
    by_icalendar = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "read_back.py")], input=ics,
                                  capture_output=True)
    if by_libical.returncode != 0 or by_icalendar.returncode != 0 or by_libical.stdout != by_icalendar.stdout:
        raise SystemExit("the calendar reads back differently: libical %d %r, icalendar %d %r %r" % (
            by_libical.returncode, by_libical.stdout[:300], by_icalendar.returncode, by_icalendar.stdout[:300],
            by_icalendar.stderr[-300:]))


def run(program, args, moment, locale="C", extra_env=None, cwd=None):
    """Runs `program` with the clock standing at `moment` ("YYYY-MM-DD hh:mm:ss",
    local time); returns (status, stdout bytes, stderr bytes)."""
    env = {"LC_ALL": locale, "TZ": TZ, "PATH": "/usr/bin:/bin"}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    env.update(_faketime_env(program, moment))
    if extra_env:
        env.update(extra_env)
    p = subprocess.run([program] + list(args), env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                       capture_output=True, start_new_session=True)
    if os.path.basename(program) == "kvical" and p.returncode == 0 and p.stdout.startswith(b"BEGIN:VCALENDAR"):
        read_back(p.stdout)
    return p.returncode, p.stdout, p.stderr


# --- kalvio's listing ------------------------------------------------------------

HEADING_WORD = "はぁ・・・".encode("cp932")
HEADING_DATE = re.compile(r" (\d{4})年([ \d]\d)月([ \d]\d)日  ")
PROGRAMME = re.compile(rb"^(..):(\d\d+)\x81\x60 |^\?\?:\?\?\x81\x60 ")
STATUS_WORDS = [w.encode("cp932") for w in (" 放送中！ ", " おわり☆ ", "もうすぐ!!", " " * 10)]
ENTRY_INDENT = b" " * 8
ENTRY_WIDTH = 71
TITLE_WIDTH = 49
NOTE_WIDTH = 12


def listed_items(listing):
    """Reads a listing of `kalvio -c -o` (CP932 bytes) into a dict: date -> list of
    items. An item is (when, title, note, heading): `when` is the date for an entry or
    a programme of unknown time, else the moment the programme starts (its listed
    day plus the hours and minutes shown, which may pass 23). Entries have the note
    "". Relies on texts shorter than their columns, as the fixture's are."""
    days = {}
    current = None
    heading = None
    after_heading = False
    for raw in listing.split(b"\n"):
        if not raw or raw.startswith(b"==="):
            after_heading = False
            continue
        if HEADING_WORD in raw:
            m = HEADING_DATE.search(raw.decode("cp932"))
            current = datetime.date(int(m.group(1)), int(m.group(2)), int(m.group(3)))
            days.setdefault(current, [])
            heading = None
            after_heading = True
            continue
        if current is None:
            continue
        items = days[current]
        m = PROGRAMME.match(raw)
        if m:
            rest = raw[m.end():]
            title = rest[:TITLE_WIDTH].rstrip(b" ").decode("cp932")
            after = rest[TITLE_WIDTH:]
            note = after
            if len(after) >= NOTE_WIDTH + 10 and after[-10:] in STATUS_WORDS:
                note = after[:-10].rstrip(b" ")
            note = note.decode("cp932")
            if m.group(1) is None:
                when = current
            else:
                minutes = int(m.group(1)) * 60 + int(m.group(2))
                when = datetime.datetime.combine(current, datetime.time()) + datetime.timedelta(minutes=minutes)
            items.append((when, title, note, heading))
        elif raw.startswith(ENTRY_INDENT):
            if after_heading and not raw.endswith(b" "):
                continue  # the name of a holiday or named day
            text = raw[len(ENTRY_INDENT):]
            if len(text) <= ENTRY_WIDTH:
                text = text.rstrip(b" ")
            items.append((current, text.decode("cp932"), "", heading))
        else:
            heading = raw.decode("cp932")
        after_heading = False
    return days


def viewer_items(kalvio, schedule, first, last, args=()):
    """What kalvio lists for every day from `first` to `last`, entries and programmes
    alike (mode 3 for each day, ended programmes shown): date -> items. Each run lists
    yesterday, today and tomorrow."""
    days = {}
    day = first + datetime.timedelta(days=1)
    while day - datetime.timedelta(days=1) <= last:
        status, out, err = run(kalvio, ["-c", "-m0", "-o", "-t333"] + list(args) + [schedule],
                               day.strftime("%Y-%m-%d 12:00:00"))
        if status != 0:
            raise AssertionError(f"kalvio on {day} ended with {status}: {err!r}")
        for d, items in listed_items(out).items():
            if first <= d <= last:
                days.setdefault(d, items)
        day += datetime.timedelta(days=3)
    return days


def by_start_day(items_by_listed_day, first, last):
    """The items by the day they start on, kept when that lies in [first, last]."""
    out = collections.defaultdict(collections.Counter)
    for items in items_by_listed_day.values():
        for item in items:
            when = item[0]
            day = when.date() if isinstance(when, datetime.datetime) else when
            if first <= day <= last:
                out[day][item] += 1
    return out


# --- the calendar -----------------------------------------------------------------

def parse_calendar(ics):
    import icalendar
    return icalendar.Calendar.from_ical(ics)


def category_of(event):
    cats = event.get("CATEGORIES")
    if cats is None:
        return None
    if not isinstance(cats, list):
        cats = [cats]
    names = [str(c) for group in cats for c in group.cats]
    return ",".join(names)


def calendar_items(ics, first, last):
    """The calendar's occurrences that start from `first` to `last`, by start day,
    each as (when, summary, description, category) like listed_items gives them."""
    import recurring_ical_events
    cal = parse_calendar(ics)
    out = collections.defaultdict(collections.Counter)
    for e in recurring_ical_events.of(cal).between(first, last + datetime.timedelta(days=1)):
        when = e["DTSTART"].dt
        day = when.date() if isinstance(when, datetime.datetime) else when
        if not first <= day <= last:
            continue
        item = (when, str(e.get("SUMMARY", "")), str(e.get("DESCRIPTION", "")), category_of(e))
        out[day][item] += 1
    return out


def differences(expected, got, limit=20):
    """Lines that tell where two day-by-day item tables differ (empty: none)."""
    lines = []
    for day in sorted(set(expected) | set(got)):
        missing = expected.get(day, collections.Counter()) - got.get(day, collections.Counter())
        extra = got.get(day, collections.Counter()) - expected.get(day, collections.Counter())
        for item in sorted(missing.elements(), key=repr):
            lines.append(f"{day}: listed by kalvio, not in the calendar: {item}")
        for item in sorted(extra.elements(), key=repr):
            lines.append(f"{day}: in the calendar, not listed by kalvio: {item}")
        if len(lines) >= limit:
            break
    return lines[:limit]
