#!/usr/bin/python3
"""kvical's calendar, expanded by an independent RFC 5545 implementation over two
whole years, holds day by day exactly what kalvio lists for the same days: entries
and programmes, start times, titles, notes and label headings, on a schedule with
every line form. Also: a UTF-8 copy of the schedule gives the same calendar byte for
byte, -n leaves out what it leaves out in kalvio, and the programmes' ends agree
with kalvio's on-air marks.

Usage: calendar_vs_viewer.py KALVIO KVICAL"""

import datetime
import sys

import calendar_lib as lib

kalvio, kvical = sys.argv[1], sys.argv[2]
failures = []

TODAY = "2026-12-20 12:00:00"  # a Sunday; every first occurrence lies before the window
FIRST, LAST = datetime.date(2027, 1, 1), datetime.date(2028, 12, 31)  # 2028 is a leap year


def compare(schedule, first, last, args=()):
    status, ics, err = lib.run(kvical, list(args) + [schedule], TODAY)
    if status != 0 or err:
        failures.append(f"kvical {args} ended with {status}: {err!r}")
        return ics
    # Programmes may be listed up to 4 days before they start (99:99) and a day after.
    listed = lib.viewer_items(kalvio, schedule, first - datetime.timedelta(days=4),
                              last + datetime.timedelta(days=1), args)
    expected = lib.by_start_day(listed, first, last)
    got = lib.calendar_items(ics, first, last)
    for line in lib.differences(expected, got):
        failures.append(f"kvical {' '.join(args)}: {line}")
    return ics, sum(sum(c.values()) for c in expected.values())


def check_programme_ends(schedule, ics):
    """A programme is on air up to the last second of its end minute; DTEND is that
    minute. Checked at the first occurrence of each programme that starts and ends on
    the day it is listed under, and for those past midnight, that they are still on
    air at the last minute of their day."""
    cal = lib.parse_calendar(ics)
    on_air = " 放送中！ ".encode("cp932")
    ended = " おわり☆ ".encode("cp932")
    checked = 0
    for e in cal.walk("VEVENT"):
        start = e["DTSTART"].dt
        if not isinstance(start, datetime.datetime) or "DTEND" not in e:
            continue
        end = e["DTEND"].dt
        title = str(e["SUMMARY"]).encode("cp932")
        moments = []
        if end.date() == start.date() and end > start:
            moments = [(end + datetime.timedelta(seconds=59), on_air),
                       (end + datetime.timedelta(seconds=60), ended)]
        elif end.date() > start.date() and start.hour < 24 and end > start:
            moments = [(datetime.datetime.combine(start.date(), datetime.time(23, 59, 59)), on_air)]
        for moment, mark in moments:
            _, out, _ = lib.run(kalvio, ["-c", "-m0", "-o", "-t030", schedule],
                                moment.strftime("%Y-%m-%d %H:%M:%S"))
            lines = [l for l in out.split(b"\n") if title in l]
            if not lines:
                continue  # listed under the day before (a start past 23:59)
            checked += 1
            if not lines[0].endswith(mark):
                failures.append(f"{str(e['SUMMARY'])} at {moment}: kalvio shows {lines[0].decode('cp932')!r}, "
                                f"expected {mark.decode('cp932')!r}")
    if checked < 5:
        failures.append(f"only {checked} programme ends could be checked")


with lib.scratch() as folder:
    text = lib.fixture_text()
    schedule = lib.write_schedule(folder, text)
    ics, count = compare(schedule, FIRST, LAST)
    if count < 1000:
        failures.append(f"kalvio listed only {count} items: the comparison shows little")
    check_programme_ends(schedule, ics)

    # The same schedule in UTF-8 is read as the viewer reads it: the same calendar.
    utf8 = lib.write_schedule(folder, text, "UTF8.DAT", "utf-8")
    _, ics_utf8, _ = lib.run(kvical, [utf8], TODAY)
    if not ics or ics_utf8 != ics:
        failures.append("the UTF-8 copy of the schedule gives another calendar")

    # -n leaves out the same groups as in kalvio, over a shorter span.
    hidden, _ = compare(schedule, FIRST, FIRST + datetime.timedelta(days=90), ["-nBC"])
    if "テレビ".encode("utf-8") in hidden or "かくす".encode("utf-8") in hidden:
        failures.append("-nBC still exports the hidden groups")

for f in failures:
    print("FAIL:", f)
if not failures:
    print("the calendar holds what kalvio lists, day by day, 2027 and 2028")
sys.exit(1 if failures else 0)
