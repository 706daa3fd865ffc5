#!/usr/bin/python3
"""The calendar imported by a real calendar client: `khal import` into a scratch
configuration, then `khal list` for chosen days shows what kalvio lists on them.
Importing the same calendar again changes nothing (the UIDs are the events' names).

Usage: khal_import.py KALVIO KVICAL"""

import collections
import datetime
import os
import subprocess
import sys

import calendar_lib as lib

kalvio, kvical = sys.argv[1], sys.argv[2]
failures = []
TODAY = "2026-12-20 12:00:00"
DAYS = [datetime.date(*d) for d in [
    (2027, 1, 1), (2027, 1, 5), (2027, 2, 28), (2027, 5, 5), (2027, 7, 7), (2027, 12, 31),
    (2028, 2, 29), (2028, 3, 1)]]

CONFIG = """[calendars]
[[kalvio]]
path = {vdir}
type = calendar

[locale]
local_timezone = Asia/Tokyo
default_timezone = Asia/Tokyo
timeformat = %H:%M
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M

[default]
default_calendar = kalvio
"""


def khal(folder, *args):
    env = {"PATH": "/usr/bin:/bin", "HOME": folder, "LC_ALL": "C.UTF-8", "TZ": "Asia/Tokyo",
           "XDG_CONFIG_HOME": os.path.join(folder, "config"), "XDG_DATA_HOME": os.path.join(folder, "data")}
    p = subprocess.run(["khal", "-c", os.path.join(folder, "khal.conf")] + list(args), env=env,
                       stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if p.returncode != 0:
        failures.append(f"khal {' '.join(args)} ended with {p.returncode}: {p.stderr.strip()}")
    return p.stdout


def khal_items(folder, day):
    """khal's events that start on `day`, as (when, title, note, heading)."""
    out = khal(folder, "list", "--format", "{start}|{title}|{description}|{categories}",
               "--day-format", "", day.isoformat(), "1d")
    items = collections.Counter()
    for line in out.splitlines():
        if not line.strip():
            continue
        start, title, note, category = line.split("|")
        if " " in start:
            when = datetime.datetime.strptime(start, "%Y-%m-%d %H:%M")
        else:
            when = datetime.date.fromisoformat(start)
        if (when.date() if isinstance(when, datetime.datetime) else when) != day:
            continue  # began the day before
        items[(when, title, note, category or None)] += 1
    return items


with lib.scratch() as folder:
    schedule = lib.write_schedule(folder, lib.fixture_text())
    status, ics, err = lib.run(kvical, [schedule], TODAY)
    if status != 0:
        sys.exit(f"FAIL: kvical ended with {status}: {err!r}")
    ics_path = os.path.join(folder, "kalvio.ics")
    with open(ics_path, "wb") as f:
        f.write(ics)
    vdir = os.path.join(folder, "vdir")
    os.mkdir(vdir)
    with open(os.path.join(folder, "khal.conf"), "w") as f:
        f.write(CONFIG.format(vdir=vdir))

    khal(folder, "import", "--batch", "-a", "kalvio", ics_path)
    events = len(lib.parse_calendar(ics).walk("VEVENT"))
    stored = sorted(os.listdir(vdir))
    if len(stored) != events:
        failures.append(f"khal holds {len(stored)} events, the calendar has {events}")
    khal(folder, "import", "--batch", "-a", "kalvio", ics_path)
    if sorted(os.listdir(vdir)) != stored:
        failures.append("importing the calendar again changed khal's events")

    compared = 0
    for day in DAYS:
        listed = lib.viewer_items(kalvio, schedule, day - datetime.timedelta(days=4), day + datetime.timedelta(days=1))
        expected = lib.by_start_day(listed, day, day).get(day, collections.Counter())
        got = khal_items(folder, day)
        compared += sum(expected.values())
        if not expected:
            failures.append(f"kalvio lists nothing on {day}: a poor day to check")
        for item in sorted((expected - got).elements(), key=repr):
            failures.append(f"{day}: listed by kalvio, not by khal: {item}")
        for item in sorted((got - expected).elements(), key=repr):
            failures.append(f"{day}: listed by khal, not by kalvio: {item}")

for f in failures:
    print("FAIL:", f)
if not failures:
    print(f"khal lists what kalvio lists on {len(DAYS)} days ({compared} entries and programmes)")
sys.exit(1 if failures else 0)
