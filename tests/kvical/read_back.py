"""Reads a calendar from standard input with icalendar (an RFC 5545 parser independent
of libical) and prints, for each event, a line of its SUMMARY, DESCRIPTION and
CATEGORIES, separated by 1Fh, the categories by 1Eh. Fails on a calendar that does not
parse."""

import re
import sys

import icalendar
import icalendar.parser


def categories_of(data):
    """Each event's categories from its CATEGORIES lines. Debian's icalendar (4.0)
    unescapes a CATEGORIES value before it splits it, so a category with an escaped
    comma comes apart; the lines are split here at the commas that are not escaped."""
    per_event, current = [], None
    for line in icalendar.parser.Contentlines.from_ical(data.decode("utf-8")):
        if not line:
            continue
        name, _params, value = line.parts()
        if name == "BEGIN" and value == "VEVENT":
            current = []
        elif name == "END" and value == "VEVENT":
            per_event.append(current)
            current = None
        elif name == "CATEGORIES" and current is not None:
            value = line.split(":", 1)[1]  # as written: parts() unescapes it too
            current.extend(icalendar.parser.unescape_char(c) for c in re.split(r"(?<!\\),", value))
    return per_event


def main():
    data = sys.stdin.buffer.read()
    calendar = icalendar.Calendar.from_ical(data)
    if calendar.errors:
        sys.exit("errors: %r" % calendar.errors)
    categories = iter(categories_of(data))
    for component in calendar.walk():
        if component.errors:
            sys.exit("errors in %s: %r" % (component.name, component.errors))
        if component.name != "VEVENT":
            continue
        fields = [str(component.get("summary", "")), str(component.get("description", "")),
                  "\x1e".join(next(categories))]
        sys.stdout.buffer.write("\x1f".join(fields).encode("utf-8") + b"\n")


if __name__ == "__main__":
    main()
