#!/usr/bin/python3
"""The pager as a person sees it: kalvio in a pseudo-terminal whose output a
terminal emulator (pyte) draws, at 80x24, 60x20 and 40x15. At every prompt the
screen holds the page's first line and the prompt stands on the last row, and no
row is left holding nothing but a wrapped part of a padding. At 80x24 the bytes are
those written to a file, prompts aside. A resize between two pages takes effect at
the next page; TERM=dumb gives no escape sequence.

Usage: pager_screens.py KALVIO-BINARY
"""
import fcntl
import glob
import os
import pty
import re
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time

import pyte

KALVIO = os.path.abspath(sys.argv[1])
MOMENT = "2026-12-20 21:00:00"  # a Sunday
PATIENCE = 20.0  # seconds: a loaded machine must not fail the test
PROMPT = " キーをおしてね☆ ".encode()
ERASE = b"\r" + b" " * 18 + b"\r"
ESC_SEQUENCE = re.compile(r"\x1b\[[0-9;]*[@-~]")

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def schedule():
    """Labels, short and long entries (longer than 40 and 60 columns, shorter than
    80), highlighted ones and programmes on air and to come."""
    lines = ["@Aしごと"]
    for i in range(14):
        lines.append(f"12/20,会議その{i}")
        if i % 3 == 0:
            lines.append(f"!12/20,長い予定の説明{i}：資料をそろえて午後の打ち合わせに持っていくこと")
        if i % 4 == 1:
            lines.append(f"12/20,!1色つきの予定{i}")
    lines.append("@Bばんぐみ")
    for i in range(6):
        lines.append(f"日,21:0{i}-22:00,番組{i},{i}ch")
        lines.append(f"日,23:0{i}-23:30,夜の番組のとても長い題名{i},メモ")
    lines.append("@Cかいもの")
    for i in range(30):
        lines.append(f"12/20,買い物{i}")
    return ("\r\n".join(lines) + "\r\n").encode("cp932")


def environment(extra):
    env = {"LC_ALL": "C.UTF-8", "TZ": "JST-9", "TERM": "xterm", "PATH": "/usr/bin:/bin"}
    libs = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    if not libs:
        raise SystemExit("libfaketime is missing (Debian package faketime)")
    env.update({"LD_PRELOAD": libs[0], "FAKETIME": MOMENT, "FAKETIME_DONT_FAKE_MONOTONIC": "1"})
    env.update(extra)
    return env


def set_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


class Session:
    """kalvio on a pseudo-terminal of its own (its controlling terminal)."""

    def __init__(self, folder, args, rows, columns, extra_env=None):
        env = environment(extra_env or {})
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                set_size(0, rows, columns)
                os.chdir(folder)
                os.execve(KALVIO, [KALVIO] + args, env)
            finally:
                os._exit(127)
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.bytes = b""
        self.ended = False

    def read_until_prompt(self):
        """Reads until a whole prompt has come, or the program has ended; True at a
        prompt."""
        start = len(self.bytes)
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            tail = self.bytes[start:]
            at_prompt = PROMPT in tail and (tail.endswith(PROMPT) or tail.endswith(PROMPT + b"\x1b[m"))
            # Whatever comes with the prompt is read too: the program then waits.
            ready, _, _ = select.select([self.fd], [], [], 0.1 if at_prompt else 0.2)
            if not ready:
                if at_prompt:
                    return True
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                self.ended = True
                return False
            self.bytes += chunk
            self.stream.feed(chunk)
        raise SystemExit("no prompt and no end in time")

    def key(self, byte=b" "):
        os.write(self.fd, byte)

    def finish(self):
        while not self.ended:
            self.read_until_prompt() and self.key()
        _, status = os.waitpid(self.pid, 0)
        return os.waitstatus_to_exitcode(status)


def text_of(line):
    return ESC_SEQUENCE.sub("", line.decode("utf-8", "replace"))


def lines_since(session, start):
    """The listing lines written from `start` on, prompts, erasures and the blank
    rows of a short page taken out."""
    data = session.bytes[start:]
    for piece in (b"\x1b[35;7m" + PROMPT + b"\x1b[m", PROMPT, ERASE):
        data = data.replace(piece, b"")
    return [line for line in data.split(b"\r\n")]


def check_prompt_screen(session, page_start, label):
    """At a prompt: the prompt on the last row, the page's first line on the top row
    or below it (per-label paging keeps a group's heading above), no blank row among
    the page's rows."""
    screen = session.screen
    rows = screen.display
    check("キーをおしてね" in rows[-1], f"{label}: the prompt stands on the last row: {rows[-1]!r}")
    page = [text_of(l) for l in lines_since(session, page_start)]
    page = [l for l in page if l.strip()]
    first = page[0].rstrip() if page else ""
    tops = [i for i, row in enumerate(rows[:-1]) if row.rstrip() and first.startswith(row.rstrip())]
    check(bool(tops), f"{label}: the page's first line {first[:20]!r} is on the screen:\n" + "\n".join(rows))
    # Blank rows may only be the rest of a short page, right above the prompt.
    last_used = max([i for i, row in enumerate(rows[:-1]) if row.strip()] or [0])
    blank = [i for i, row in enumerate(rows[:last_used]) if not row.strip()]
    check(not blank, f"{label}: rows {blank} hold only blanks:\n" + "\n".join(rows))


def columns_of(c):
    return 2 if ord(c) > 0xFF and not 0xFF61 <= ord(c) <= 0xFF9F else 1


def rows_of(text, columns):
    """The rows a terminal `columns` wide wraps `text` into."""
    rows, row, used = [], "", 0
    for c in text:
        w = columns_of(c)
        if used + w > columns:
            rows.append(row)
            row, used = "", 0
        row += c
        used += w
    return rows + [row]


def check_widths(session, start, columns, label):
    """No line written from `start` on wraps into a row that holds nothing but
    blanks: padding and separators stop at the last column but one."""
    for line in lines_since(session, start):
        rows = rows_of(text_of(line), columns)
        check(all(row.strip() for row in rows[1:]), f"{label}: a row of nothing but padding: {rows!r}")


def run_pages(folder, args, rows, columns, label, extra_env=None):
    s = Session(folder, args, rows, columns, extra_env)
    page_start = 0
    pages = 0
    while s.read_until_prompt():
        pages += 1
        check_prompt_screen(s, page_start, f"{label} page {pages}")
        page_start = len(s.bytes)
        s.key()
    status = s.finish()
    check(status == 0, f"{label}: status {status}")
    check(pages >= 2, f"{label}: {pages} pages")
    if columns < 80:
        check_widths(s, 0, columns, label)
    return s


def file_listing(folder, args):
    env = environment({"CLICOLOR_FORCE": "1"})
    with open(os.path.join(folder, "listing"), "wb") as out:
        subprocess.run([KALVIO] + args, env=env, cwd=folder, stdout=out, stdin=subprocess.DEVNULL, check=True)
    with open(os.path.join(folder, "listing"), "rb") as f:
        return f.read()


def main():
    with tempfile.TemporaryDirectory(prefix="kalvio-screens-") as folder:
        with open(os.path.join(folder, "KALVIO.DAT"), "wb") as f:
            f.write(schedule())
        for args in (["-t033", "KALVIO.DAT"], ["-t033", "-ml", "KALVIO.DAT"]):
            for rows, columns in ((24, 80), (20, 60), (15, 40)):
                s = run_pages(folder, args, rows, columns, f"{' '.join(args)} {columns}x{rows}")
                if columns == 80:
                    # Today's bytes: those of a file, with the prompts and their
                    # erasures between the lines (the terminal turns \n into \r\n).
                    shown = s.bytes.replace(b"\x1b[35;7m" + PROMPT + b"\x1b[m" + ERASE, b"")
                    check(shown == file_listing(folder, args).replace(b"\n", b"\r\n"),
                          f"{' '.join(args)} 80x24: the bytes of a file")

        # A resize at the prompt: the next page is laid out and counted for it.
        s = Session(folder, ["-t033", "-ml", "KALVIO.DAT"], 20, 60)
        check(s.read_until_prompt(), "resize: a first prompt")
        check_prompt_screen(s, 0, "resize: 60x20")
        set_size(s.fd, 15, 40)
        # As a terminal does, the row of the cursor (the prompt's) stays the last.
        s.screen.resize(15, 40)
        s.screen.cursor.y = 14
        start = len(s.bytes)
        s.key()
        check(s.read_until_prompt(), "resize: a second prompt")
        check_prompt_screen(s, start, "resize: 40x15")
        check_widths(s, start, 40, "resize: 40x15")
        page = [l for l in lines_since(s, start) if text_of(l).strip()]
        rows_used = sum(len(rows_of(text_of(l), 40)) for l in page)
        check(rows_used <= 14, f"resize: the second page takes {rows_used} rows of 15")
        s.key()
        check(s.finish() == 0, "resize: status")

        # TERM=dumb: no escape sequence anywhere, the prompt's included.
        for rows, columns in ((24, 80), (15, 40)):
            s = Session(folder, ["-t033", "KALVIO.DAT"], rows, columns, {"TERM": "dumb"})
            while s.read_until_prompt():
                s.key()
            check(s.finish() == 0, "TERM=dumb: status")
            check(b"\x1b" not in s.bytes, f"TERM=dumb {columns}x{rows}: no escape sequence")
            check(PROMPT in s.bytes, f"TERM=dumb {columns}x{rows}: the pager still pauses")

    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("all screens as they should be")
    return 0


if __name__ == "__main__":
    sys.exit(main())
