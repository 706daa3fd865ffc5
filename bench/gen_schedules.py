#!/usr/bin/env python3
"""Writes benchmark schedules: one CP932 data file with CR LF line ends, and the same
content in the formats of remind, the BSD calendar and gcal (UTF-8, as those tools read
it). The content is drawn from a fixed seed, so every machine gets the same bytes.

Usage: gen_schedules.py OUT_DIR NAME LINES [--addition-for DATA_LINES]

  OUT_DIR/NAME.dat       the schedule
  OUT_DIR/NAME.rem       remind
  OUT_DIR/NAME.calendar  BSD calendar
  OUT_DIR/NAME.gcal      gcal resource file

With --addition-for, NAME.dat is instead an addition file for the schedule of
DATA_LINES lines made by this script: most of its labels are labels of that schedule
(new entries, repeats of existing ones and deletion lines), a few are new.
"""

import random
import sys

WEEKDAYS = ["日", "月", "火", "水", "木", "金", "土"]
WEEKDAYS_EN = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]
MONTHS_EN = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
MONTH_DAYS = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]

LABEL_NAMES = ["しごと", "家族", "学校", "テレビ", "ラジオ", "誕生日", "記念日", "病院", "買い物",
               "サークル", "旅行", "支払い", "趣味", "友だち", "地域", "ゴミ出し"]
WORDS = ["会議", "締め切り", "定例会", "週報を書く", "給料日", "四半期の報告", "打ち合わせ",
         "歯医者", "健康診断", "誕生日", "結婚記念日", "燃えるゴミ", "資源ゴミ", "町内会",
         "発表会", "運動会", "参観日", "部活", "練習", "飲み会", "送別会", "出張", "面談",
         "家賃", "電気代", "カード引き落とし", "図書館の返却日", "ピアノ", "英会話", "散髪",
         "車検", "免許の更新", "年賀状", "大掃除", "お花見", "花火大会", "帰省", "墓参り",
         "かぶとを出す", "ひな人形", "予約", "検診", "点検", "集金", "当番", "Project X",
         "release 2.1", "backup", "review"]
TITLES = ["ドラマ", "ニュース", "天気予報", "アニメ", "映画", "特番", "音楽番組", "クイズ",
          "料理番組", "野球中継", "サッカー", "ドキュメンタリー", "深夜ラジオ", "朝ドラ",
          "時代劇", "バラエティ"]
NOTES = ["1ch", "4ch", "6ch", "8ch", "10ch", "12ch", "BS1", "BS11", "FM", "AM", ""]


def jtext(rng):
    n = rng.choice((1, 1, 2, 2, 3))
    text = "・".join(rng.choice(WORDS) for _ in range(n))
    if rng.random() < 0.3:
        text += "（%d）" % rng.randint(1, 99)
    return text


def rand_date(rng):
    month = rng.randint(1, 12)
    return month, rng.randint(1, MONTH_DAYS[month - 1])


def rand_time_range(rng):
    sh, sm = rng.randint(5, 23), rng.choice((0, 0, 15, 30, 45))
    length = rng.choice((15, 30, 54, 60, 90, 105, 120))
    end = sh * 60 + sm + length
    return sh, sm, (end // 60) % 24, end % 60


class Entry:
    """One schedule line and its rendering in each format (None: nothing to write)."""

    def __init__(self, kalvio, rem=None, cal=None, gcal=None):
        self.kalvio, self.rem, self.cal, self.gcal = kalvio, rem, cal, gcal


def cal_lines(*lines):
    return list(lines)


def dated(rng):
    month, day = rand_date(rng)
    text = jtext(rng)
    mark = "!" if rng.random() < 0.05 else ""
    shown = text
    if rng.random() < 0.08:
        text = "!%d%s" % (rng.randint(0, 3), text)
    spaced = rng.random() < 0.02  # numbers may be written with blanks or leading zeros
    mtext = (" %d" % month) if spaced else ("%02d" % month if rng.random() < 0.1 else str(month))
    return Entry("%s%s/%d,%s" % (mark, mtext, day, text),
                 ["REM %s %d MSG %s" % (MONTHS_EN[month - 1], day, shown)],
                 ["%d/%d\t%s" % (month, day, shown)],
                 ["0000%02d%02d %s" % (month, day, shown)])


def dated_program(rng):
    month, day = rand_date(rng)
    sh, sm, eh, em = rand_time_range(rng)
    title, note = rng.choice(TITLES), rng.choice(NOTES)
    times = "%d:%02d-%d:%02d" % (sh, sm, eh, em)
    dur = ((eh * 60 + em) - (sh * 60 + sm)) % 1440
    return Entry("%d/%d,%s,%s,%s" % (month, day, times, title, note),
                 ["REM %s %d AT %d:%02d DURATION %d:%02d MSG %s %s" % (
                     MONTHS_EN[month - 1], day, sh, sm, dur // 60, dur % 60, title, note)],
                 ["%d/%d\t%s %s %s" % (month, day, times, title, note)],
                 ["0000%02d%02d %s %s %s" % (month, day, times, title, note)])


def every_week_gcal(wday):
    w = WEEKDAYS_EN[wday].lower()
    return "000000" + ",".join("%s%d" % (w, n) for n in range(1, 6))


def program(rng):
    wday = rng.randrange(7)
    title, note = rng.choice(TITLES), rng.choice(NOTES)
    mark = "!" if rng.random() < 0.05 else ""
    if rng.random() < 0.08:
        return Entry("%s%s,??:??-??:??,%s,%s" % (mark, WEEKDAYS[wday], title, note),
                     ["REM %s MSG %s %s" % (WEEKDAYS_EN[wday], title, note)],
                     ["%s\t%s %s" % (WEEKDAYS_EN[wday], title, note)],
                     ["%s %s %s" % (every_week_gcal(wday), title, note)])
    sh, sm, eh, em = rand_time_range(rng)
    times = "%d:%02d-%d:%02d" % (sh, sm, eh, em)
    dur = ((eh * 60 + em) - (sh * 60 + sm)) % 1440
    return Entry("%s%s,%s,%s,%s" % (mark, WEEKDAYS[wday], times, title, note),
                 ["REM %s AT %d:%02d DURATION %d:%02d MSG %s %s" % (
                     WEEKDAYS_EN[wday], sh, sm, dur // 60, dur % 60, title, note)],
                 ["%s\t%s %s %s" % (WEEKDAYS_EN[wday], times, title, note)],
                 ["%s %s %s %s" % (every_week_gcal(wday), times, title, note)])


def weekly(rng):
    wday = rng.randrange(7)
    text = jtext(rng)
    k = rng.choice((0, 0, 1, 2))
    field = rng.choice(("", "0")) if k == 0 else str(k)
    line = "*%s/%s,%s" % (WEEKDAYS[wday], field, text)
    en = WEEKDAYS_EN[wday]
    if k == 0:
        return Entry(line, ["REM %s MSG %s" % (en, text)], ["%s\t%s" % (en, text)],
                     ["%s %s" % (every_week_gcal(wday), text)])
    first, second = (1, 15) if k == 1 else (8, 22)
    nth = (1, 3) if k == 1 else (2, 4)
    return Entry(line,
                 ["REM %s %d MSG %s" % (en, first, text), "REM %s %d MSG %s" % (en, second, text)],
                 ["* %s+%d\t%s" % (en, nth[0], text), "* %s+%d\t%s" % (en, nth[1], text)],
                 ["000000%s%d,%s%d %s" % (en.lower(), nth[0], en.lower(), nth[1], text)])


def monthly(rng):
    day = rng.randint(1, 28)
    text = jtext(rng)
    return Entry("**/%d,%s" % (day, text), ["REM %d MSG %s" % (day, text)],
                 ["* %d\t%s" % (day, text)], ["000000%02d %s" % (day, text)])


def month_class(rng):
    selector = rng.choice("124456")
    day = rng.randint(1, 28)
    text = jtext(rng)
    months = {"1": range(1, 13, 2), "2": range(2, 13, 2), "4": (1, 4, 7, 10),
              "5": (2, 5, 8, 11), "6": (3, 6, 9, 12)}[selector]
    test = {"1": "monnum($T) % 2 == 1", "2": "monnum($T) % 2 == 0", "4": "monnum($T) % 3 == 1",
            "5": "monnum($T) % 3 == 2", "6": "monnum($T) % 3 == 0"}[selector]
    extra = rng.choice(("", "", "月", "x"))  # only the first character of the selector counts
    return Entry("*%s%s/%d,%s" % (selector, extra, day, text),
                 ["REM %d SATISFY [%s] MSG %s" % (day, test, text)],
                 ["%d/%d\t%s" % (m, day, text) for m in months],
                 ["0000" + ",".join("%02d%02d" % (m, day) for m in months) + " " + text])


def crossed_out(rng):
    e = dated(rng)
    return Entry(rng.choice("xX") + e.kalvio, ["# " + e.rem[0]], ["/* crossed out */"],
                 ["; " + e.gcal[0]])


def prefixed(rng):
    e = dated(rng) if rng.random() < 0.7 else weekly(rng)
    return Entry(rng.choice("Pp") + e.kalvio, e.rem, e.cal, e.gcal)


def comment(rng):
    text = jtext(rng)
    return Entry("#" + text, ["# " + text], ["/* %s */" % text], ["; " + text])


# The mix of line kinds by what a label holds: a broadcast label is mostly
# programmes, a birthday label dated entries, a chores label star entries.
MIXED = [(44, dated), (8, dated_program), (11, program), (9, weekly), (5, monthly),
         (6, month_class), (3, crossed_out), (3, prefixed), (1, comment)]
THEMES = {
    "テレビ": [(70, program), (20, dated_program), (5, dated), (3, crossed_out), (2, comment)],
    "ラジオ": [(75, program), (15, dated_program), (10, dated)],
    "誕生日": [(90, dated), (5, crossed_out), (5, prefixed)],
    "記念日": [(92, dated), (8, prefixed)],
    "ゴミ出し": [(50, weekly), (20, monthly), (25, month_class), (5, dated)],
    "支払い": [(50, monthly), (30, month_class), (20, dated)],
}


def entry(rng, kinds=MIXED):
    pick = rng.randrange(sum(w for w, _ in kinds))
    for weight, make in kinds:
        if pick < weight:
            return make(rng)
        pick -= weight
    raise AssertionError


def label_sizes(rng, lines):
    # Labels of up to about 4,000 entries (the merge takes 4,095 per label, both files
    # together); a small schedule has a dozen or so small ones.
    biggest = max(20, min(3800, lines // 8))
    sizes, total = [], 0
    while total < lines:
        size = rng.randint(max(1, biggest // 20), biggest)
        sizes.append(size)
        total += size + 1
    return sizes


def label_line(index, rng):
    char = chr(ord("A") + index % 26) if index % 2 == 0 else chr(ord("a") + index % 26)
    name = LABEL_NAMES[index % len(LABEL_NAMES)]
    if index >= len(LABEL_NAMES):
        name += " %d" % (index // len(LABEL_NAMES))
    return "@%s%s" % (char, name), name


def header(rng):
    return [comment(rng), Entry("#予定データ 書式: 月/日,内容", ["# schedule"], ["/* schedule */"],
                                ["; schedule"]), dated(rng), monthly(rng)]


def schedule(lines, seed):
    """[(label_line or None, name, [Entry])] for a schedule of about `lines` lines."""
    rng = random.Random(seed)
    groups = [(None, None, header(rng))]
    for index, size in enumerate(label_sizes(rng, lines)):
        label, name = label_line(index, rng)
        kinds = THEMES.get(name.split(" ")[0], MIXED)
        entries = []
        for _ in range(size):
            if rng.random() < 0.004:
                entries.append(Entry("", None, None, None))
            entries.append(entry(rng, kinds))
        groups.append((label, name, entries))
    return groups


def addition(data_lines, lines, seed):
    """An addition file for schedule(data_lines): labels of the schedule get new entries,
    copies of entries they already hold and deletion lines; a few labels are new."""
    data = schedule(data_lines, seed)
    rng = random.Random(seed + 1)
    existing = data[1:]
    groups = [(None, None, [comment(rng), dated(rng)])]
    total = 0
    count = max(1, len(existing) // 4)
    per_label = max(10, lines // (count + 3))
    for label, name, entries in rng.sample(existing, min(count, len(existing))):
        picked = []
        for _ in range(min(per_label, 250)):
            r = rng.random()
            old = [e for e in rng.sample(entries, min(3, len(entries))) if e.kalvio]
            if r < 0.2 and old:
                picked.append(old[0])
            elif r < 0.25 and old:
                picked.append(Entry("-" + old[0].kalvio))
            else:
                picked.append(entry(rng))
        groups.append((label, name, picked))
        total += len(picked) + 1
    index = 10000
    while total < lines:
        label, name = label_line(index, rng)
        size = min(per_label, lines - total)
        groups.append((label, name, [entry(rng) for _ in range(size)]))
        total += size + 1
        index += 1
    return groups


def write(out_dir, name, groups, peers):
    with open("%s/%s.dat" % (out_dir, name), "wb") as f:
        for label, _, entries in groups:
            if label:
                f.write(b"\r\n" + label.encode("cp932") + b"\r\n\r\n")
            for e in entries:
                f.write(e.kalvio.encode("cp932") + b"\r\n")
    if not peers:
        return
    for ext, pick, note in (("rem", lambda e: e.rem, "# %s"),
                            ("calendar", lambda e: e.cal, "/* %s */"),
                            ("gcal", lambda e: e.gcal, "; %s")):
        with open("%s/%s.%s" % (out_dir, name, ext), "w", encoding="utf-8") as f:
            if ext == "calendar":
                f.write("LANG=utf-8\n")
            for label, label_name, entries in groups:
                if label:
                    f.write("\n" + (note % label_name) + "\n")
                for e in entries:
                    for line in pick(e) or ():
                        f.write(line + "\n")


def main(argv):
    if len(argv) not in (4, 6):
        sys.exit(__doc__)
    out_dir, name, lines = argv[1], argv[2], int(argv[3])
    if len(argv) == 6 and argv[4] == "--addition-for":
        write(out_dir, name, addition(int(argv[5]), lines, seed=int(argv[5])), peers=False)
    else:
        write(out_dir, name, schedule(lines, seed=lines), peers=True)


if __name__ == "__main__":
    main(sys.argv)
