// kvical as a user meets it: its command line and failures, the identities of its
// events from one export to the next, and the texts its events carry.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/version.h"
#include "common/utf8_input.h"
#include "kvical/kvical.h"
#include "util/captured_out.h"
#include "util/clock.h"
#include "util/environment.h"
#include "util/run_program.h"
#include "util/text.h"

using namespace kalvio::testing;

namespace {

// KVICAL_BIN in the environment picks the program to start. Unset or empty, it gives way to
// KVICAL_BUILT, set when the tests are compiled. Only the table of command lines starts a process;
// the other tests call run_kvical directly.
std::string kvical_binary() {
    const char* v = std::getenv("KVICAL_BIN");
    return v && *v ? v : KVICAL_BUILT;
}

// No XDG_DATA_HOME, no HOME: the default data file is the one beside the program.
const kalvio::EnvLookup no_env = lookup_in({});

// The zone is set before the time is built, and stays set for the in-process runs of the tests. In
// this POSIX form the sign is reversed: JST-9 is nine hours ahead of UTC, so noon here is 03:00
// UTC. The day is a Sunday.
const std::time_t noon_2026_12_20 = [] {
    setenv("TZ", "JST-9", 1);
    tzset();
    return local_time(2026, 12, 20, 12, 0, 0);
}();

struct Export {
    int status;
    std::string out, err;
};

// The calendar as the two parsers read it back, one line an event: its SUMMARY,
// DESCRIPTION and categories, split by 1Fh and 1Eh.
std::string read_by_libical(const std::string& ics) {
    icalcomponent* calendar = icalparser_parse_string(ics.c_str());
    if (!calendar) return "libical: no calendar";
    std::string seen;
    if (icalcomponent_count_errors(calendar) != 0) seen = "libical: errors\n";
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        const char* summary = icalcomponent_get_summary(e);
        const char* description = icalcomponent_get_description(e);
        seen += std::string(summary ? summary : "") + "\x1f" + (description ? description : "") + "\x1f";
        bool first = true;
        for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_CATEGORIES_PROPERTY); p;
             p = icalcomponent_get_next_property(e, ICAL_CATEGORIES_PROPERTY)) {
            if (!first) seen += "\x1e";
            seen += icalproperty_get_categories(p);
            first = false;
        }
        seen += "\n";
    }
    icalcomponent_free(calendar);
    return seen;
}

std::string read_by_icalendar(const std::string& ics) {
    RunRequest request;
    request.program = "/usr/bin/python3";
    request.args = {KVICAL_READ_BACK};
    request.env = {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
    request.stdin_bytes = ics;
    const RunResult r = run_program(request);
    return r.status == 0 ? r.out : "icalendar: " + r.err;
}

// Every calendar a test makes: lines of at most 75 octets, each ended by CR LF, no CR
// or LF alone, valid UTF-8 without control characters but TAB, and read back alike by
// libical and by an independent parser.
void expect_valid_calendar(const std::string& ics) {
    std::size_t at = 0;
    int depth = 0;
    while (at < ics.size()) {
        const std::size_t end = ics.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "a line without CR LF at " << at;
        const std::string line = ics.substr(at, end - at);
        at = end + 2;
        EXPECT_LE(line.size(), 75u) << line;
        EXPECT_TRUE(kalvio::is_valid_utf8(line)) << line;
        for (const char c : line) {
            const auto u = static_cast<unsigned char>(c);
            EXPECT_FALSE((u < 0x20 && u != '\t') || u == 0x7F) << "control " << int(u) << " in " << line;
        }
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            const auto u = static_cast<unsigned char>(line[i]), v = static_cast<unsigned char>(line[i + 1]);
            EXPECT_FALSE(u == 0xC2 && v >= 0x80 && v <= 0x9F) << "C1 control in " << line;
        }
        if (line.rfind("BEGIN:", 0) == 0) ++depth;
        if (line.rfind("END:", 0) == 0) --depth;
        EXPECT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
    const std::string by_libical = read_by_libical(ics);
    EXPECT_EQ(read_by_icalendar(ics), by_libical);
}

// One in-process run on `schedule` (CP932 text, LF ends made CR LF) in `dir`.
Export export_schedule(const ScratchDir& dir, const std::string& schedule, std::vector<std::string> args = {},
                       std::time_t clock = noon_2026_12_20, bool utf8_locale = false) {
    std::string data;
    for (char c : schedule) {
        if (c == '\n') data += '\r';
        data += c;
    }
    dir.write("KALVIO.DAT", data);
    args.insert(args.begin(), dir.file("kvical"));
    args.push_back(dir.file("KALVIO.DAT"));
    CapturedOut out, err;
    Export e;
    e.status = kalvio::kvical::run_kvical(args, no_env, clock, out.file(), err.file(), utf8_locale);
    e.out = out.bytes();
    e.err = err.bytes();
    if (e.status == 0) expect_valid_calendar(e.out);
    return e;
}

// The calendar's events as their text lines (folding undone, CR LF ends gone).
std::vector<std::vector<std::string>> events_of(const std::string& ics) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < ics.size();) {
        const std::size_t end = ics.find("\r\n", at);
        // With no CR LF left, end is npos and the length is far too large; substr cuts it to the
        // rest of the text, and the next line ends the loop.
        std::string line = ics.substr(at, end - at);
        at = end == std::string::npos ? ics.size() : end + 2;
        // A line starting with a space continues the one before, and only that one space goes:
        // "SUMMARY:ab" and " c" give "SUMMARY:abc".
        if (!line.empty() && line[0] == ' ' && !lines.empty()) {
            lines.back() += line.substr(1);
        } else {
            lines.push_back(line);
        }
    }
    std::vector<std::vector<std::string>> events;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line == "BEGIN:VEVENT") {
            events.emplace_back();
            inside = true;
        }
        // Stored before END:VEVENT is looked at, so an event keeps both its BEGIN and END lines.
        // The calendar's own lines outside events are dropped.
        if (inside) events.back().push_back(line);
        if (line == "END:VEVENT") inside = false;
    }
    return events;
}

// Gives the whole first line of that name, name included, or an empty string if the event has
// none. A ':' or ';' must follow the name, ';' being what starts parameters, so a longer name with
// the same beginning does not match.
std::string property(const std::vector<std::string>& event, const std::string& name) {
    for (const std::string& line : event) {
        if (line.rfind(name + ":", 0) == 0 || line.rfind(name + ";", 0) == 0) return line;
    }
    return "";
}

// The key is the whole UID line. Events sharing a UID would collapse into the last of them, so
// comparing these maps relies on the UIDs being distinct.
std::map<std::string, std::vector<std::string>> events_by_uid(const std::string& ics) {
    std::map<std::string, std::vector<std::string>> by_uid;
    for (const auto& e : events_of(ics)) by_uid[property(e, "UID")] = e;
    return by_uid;
}

// Seven lines, two of them headings, make five events. The 会議 line stands twice under one label
// and once under another, so its text alone can't tell the three apart. Kept in UTF-8; the tests
// convert it to CP932 as needed.
const std::string schedule = utf8(u8"@Aしごと\n"
                                  "12/25,会議\n"
                                  "*月/,週の始まり\n"
                                  "12/25,会議\n"
                                  "@Bテレビ\n"
                                  "月,21:00-21:54,ドラマ,8ch\n"
                                  "12/25,会議\n");

TEST(KvicalRun, SameUidsInEveryExportAndForEveryRepeat) {
    ScratchDir dir;
    const Export first = export_schedule(dir, to_cp932(schedule));
    ASSERT_EQ(first.status, 0) << first.err;
    const auto events = events_of(first.out);
    ASSERT_EQ(events.size(), 5u);
    std::set<std::string> uids;
    for (const auto& e : events) {
        const std::string uid = property(e, "UID");
        // "UID:" is 4 characters, the identity 32 and "@kalvio" 7, 43 in all.
        EXPECT_EQ(uid.size(), 4 + 32 + 7) << uid;
        EXPECT_EQ(uid.substr(uid.size() - 7), "@kalvio");
        uids.insert(uid);
    }
    EXPECT_EQ(uids.size(), events.size()) << "repeated lines share a UID";

    // A year later the first occurrences move on; the identities stay.
    const Export later = export_schedule(dir, to_cp932(schedule), {}, noon_2026_12_20 + 400 * 86400);
    // Collected as a set, so that only the identities count and not the order of the events.
    std::set<std::string> later_uids;
    for (const auto& e : events_of(later.out)) later_uids.insert(property(e, "UID"));
    EXPECT_EQ(later_uids, uids);
    // Shows that the later clock did change the calendar; without this, equal UIDs would prove
    // little.
    EXPECT_NE(later.out, first.out);

    // The same schedule in UTF-8 is the same schedule.
    const Export in_utf8 = export_schedule(dir, schedule);
    EXPECT_EQ(in_utf8.out, first.out);
}

TEST(KvicalRun, AChangedLineChangesOnlyItsOwnEvent) {
    ScratchDir dir;
    const auto before = events_by_uid(export_schedule(dir, to_cp932(schedule)).out);
    // Another weekday, a '!' in front, and a '#' that turns the line into a comment. The first two
    // replace an event by one with a new UID; the last only removes one.
    struct Change {
        std::string from, to;
    } changes[] = {
        {utf8(u8"*月/,週の始まり"), utf8(u8"*火/,週の始まり")},
        {utf8(u8"月,21:00-21:54,ドラマ,8ch"), utf8(u8"!月,21:00-21:54,ドラマ,8ch")},
        {utf8(u8"月,21:00-21:54,ドラマ,8ch"), utf8(u8"#月,21:00-21:54,ドラマ,8ch")},
    };
    for (const Change& c : changes) {
        std::string changed = schedule;
        // Each from must occur in the schedule: otherwise find gives npos and replace throws
        // std::out_of_range.
        changed.replace(changed.find(c.from), c.from.size(), c.to);
        const auto after = events_by_uid(export_schedule(dir, to_cp932(changed)).out);
        int gone = 0, added = 0;
        for (const auto& [uid, event] : before) {
            if (!after.count(uid)) {
                ++gone;
            } else {
                // Every line of a surviving event is compared, not just its UID. Both exports run
                // with the same clock, so nothing in it has a reason to differ.
                EXPECT_EQ(after.at(uid), event) << c.to;
            }
        }
        // The comparison counts as 0 or 1, so this adds up the UIDs that were not there before.
        for (const auto& [uid, event] : after) added += before.count(uid) == 0;
        EXPECT_EQ(gone, 1) << c.to;
        EXPECT_EQ(added, c.to[0] == '#' ? 0 : 1) << c.to;
    }
    // A line added above the others leaves their identities alone.
    const auto with_more = events_by_uid(export_schedule(dir, to_cp932(utf8(u8"1/1,元日\n") + schedule)).out);
    for (const auto& [uid, event] : before) EXPECT_TRUE(with_more.count(uid)) << property(event, "SUMMARY");
}

TEST(KvicalRun, TextsOfTheEvents) {
    ScratchDir dir;
    const std::string long_text(40, 'x');
    const std::string text = utf8(u8"@Aしごと\n"
                                  "!12/24,!2強調\n"
                                  "12/25,a,b;c\\d \x1b[31m赤\x1b[0m\tタブ\n"
                                  "月,21:00-21:54,ドラマ,8ch;\n"
                                  "12/26,") +
                             utf8(u8"長い説明がここから続きます。") + long_text + utf8(u8"おしまい\n");
    std::string data = to_cp932(text) + "12/27,\x82\xa0\xff\x81\n";  // "あ", a byte that is no character, a lone lead byte
    const Export e = export_schedule(dir, data);
    ASSERT_EQ(e.status, 0) << e.err;
    const auto events = events_of(e.out);
    // Events come in the order of the schedule's lines, not by date: the Monday programme falls on
    // 12/21, yet it stays third, after 12/24 and 12/25.
    ASSERT_EQ(events.size(), 5u);
    // Neither the '!' before the date nor the "!2" before the text reaches the summary. The event
    // has PRIORITY:1, while the next one, with neither mark, has no PRIORITY at all.
    EXPECT_EQ(property(events[0], "SUMMARY"), utf8(u8"SUMMARY:強調"));
    EXPECT_EQ(property(events[0], "PRIORITY"), "PRIORITY:1");
    EXPECT_EQ(property(events[0], "CATEGORIES"), utf8(u8"CATEGORIES:しごと"));
    // Comma, semicolon and backslash are escaped, the colour sequences are gone, and the tab
    // stays. On this line without a time the commas belong to the summary.
    EXPECT_EQ(property(events[1], "SUMMARY"), utf8(u8"SUMMARY:a\\,b\\;c\\\\d 赤\tタブ"));
    EXPECT_EQ(property(events[1], "PRIORITY"), "");
    EXPECT_EQ(property(events[2], "SUMMARY"), utf8(u8"SUMMARY:ドラマ"));
    // On the line with a time, the text after the title's comma becomes the description, escaped
    // like a summary.
    EXPECT_EQ(property(events[2], "DESCRIPTION"), "DESCRIPTION:8ch\\;");
    // The text is 42 + 40 + 12 = 94 bytes, 102 with "SUMMARY:", so it can't fit one line of 75.
    // Getting it back whole shows that folding loses and adds nothing.
    EXPECT_EQ(property(events[3], "SUMMARY"),
              "SUMMARY:" + utf8(u8"長い説明がここから続きます。") + long_text + utf8(u8"おしまい"));
    // 82 A0 is read as あ, and FF and 81 give one U+FFFD each. The 81 stands right before the
    // line's CR LF, which must not be taken for its second byte.
    EXPECT_EQ(property(events[4], "SUMMARY"), utf8(u8"SUMMARY:あ\uFFFD\uFFFD"));
    // Folded at 75 octets, never inside a character: every line is UTF-8 by itself.
    for (std::size_t at = 0; at < e.out.size();) {
        const std::size_t end = e.out.find("\r\n", at);
        // This also ends the loop: npos + 2 wraps round to 1, and the search would start over
        // without end.
        ASSERT_NE(end, std::string::npos) << "the calendar's last line has no CR LF";
        const std::string line = e.out.substr(at, end - at);
        // The 75 leaves out the CR LF but includes the space that begins a continuation line.
        EXPECT_LE(line.size(), 75u) << line;
        EXPECT_TRUE(kalvio::is_valid_utf8(line)) << line;
        at = end + 2;
    }
    EXPECT_EQ(e.out.substr(0, 15), "BEGIN:VCALENDAR");
}

// The schedule as the viewer reads it: each line in its own encoding, a line kept to
// its first MiB, a label key of one double-byte character.
TEST(KvicalRun, ReadsWhatTheViewerReads) {
    ScratchDir dir;
    // Three MiB of text after the date, well past what is kept of a line.
    const std::string long_line = "12/26," + std::string(3 << 20, 'y');
    const std::string data = to_cp932(utf8(u8"@仕仕事\n12/24,シフトJISの行\n")) + utf8(u8"12/25,UTF-8の行\n") +
                             long_line + "\n12/27,after\n";
    const auto events = events_of(export_schedule(dir, data).out);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(property(events[0], "SUMMARY"), utf8(u8"SUMMARY:シフトJISの行"));
    EXPECT_EQ(property(events[0], "CATEGORIES"), utf8(u8"CATEGORIES:仕事"));
    EXPECT_EQ(property(events[1], "SUMMARY"), utf8(u8"SUMMARY:UTF-8の行"));
    // The kept MiB counts the six bytes of "12/26,", so 1048576 - 6 = 1048570 y's remain. The rest
    // of the line is dropped and makes no event of its own, as the next event is already "after".
    EXPECT_EQ(property(events[2], "SUMMARY").size(), std::string("SUMMARY:").size() + (1u << 20) - 6);
    EXPECT_EQ(property(events[3], "SUMMARY"), "SUMMARY:after");
    // The label in -n is in the encoding of the locale: UTF-8 here, CP932 in the next run. All
    // four events stand under 仕, so hiding it leaves none.
    EXPECT_EQ(events_of(export_schedule(dir, data, {utf8(u8"-n仕")}, noon_2026_12_20, true).out).size(), 0u);
    EXPECT_EQ(events_of(export_schedule(dir, data, {to_cp932(utf8(u8"-n仕"))}).out).size(), 0u);
}

TEST(KvicalRun, HiddenLabelsAndGroupsWithoutHeading) {
    ScratchDir dir;
    const std::string text = utf8(u8"1/1,見出しなし\n@Aしごと\n1/2,仕事\n@Bテレビ\n1/3,番組\n@\n1/4,閉じた後\n");
    // Each event becomes "summary|category", with nothing after the bar when it has no CATEGORIES.
    // That is so for lines before the first heading and for those after a bare '@', which closes
    // the group.
    const auto summaries = [&](std::vector<std::string> args, bool utf8_locale = false) {
        std::vector<std::string> seen;
        for (const auto& e : events_of(export_schedule(dir, to_cp932(text), args, noon_2026_12_20, utf8_locale).out)) {
            seen.push_back(property(e, "SUMMARY") + "|" + property(e, "CATEGORIES"));
        }
        return seen;
    };
    EXPECT_EQ(summaries({}), (std::vector<std::string>{
                                 utf8(u8"SUMMARY:見出しなし|"), utf8(u8"SUMMARY:仕事|CATEGORIES:しごと"),
                                 utf8(u8"SUMMARY:番組|CATEGORIES:テレビ"), utf8(u8"SUMMARY:閉じた後|")}));
    // Lines outside any group stay, whatever labels are hidden.
    EXPECT_EQ(summaries({"-nB"}), (std::vector<std::string>{utf8(u8"SUMMARY:見出しなし|"),
                                                             utf8(u8"SUMMARY:仕事|CATEGORIES:しごと"),
                                                             utf8(u8"SUMMARY:閉じた後|")}));
    // The last -n replaces the earlier one instead of adding to it.
    EXPECT_EQ(summaries({"-nAB", "-n"}).size(), 4u) << "-n alone hides nothing again";
    // The option may also be written with a slash and in capitals, and its labels in any order.
    // Hiding two of the four lines leaves two.
    EXPECT_EQ(summaries({"/NBA"}, true).size(), 2u);

    // A double-byte label character is one character: the name follows it, and -n names
    // it whole (仕 is 8E 64, its trail byte the letter d).
    const std::string keys = utf8(u8"@仕仕事\n1/5,内勤\n@d別\n1/6,別件\n");
    const auto keyed = [&](std::vector<std::string> args) {
        std::vector<std::string> seen;
        for (const auto& e : events_of(export_schedule(dir, to_cp932(keys), args, noon_2026_12_20).out)) {
            seen.push_back(property(e, "SUMMARY") + "|" + property(e, "CATEGORIES"));
        }
        return seen;
    };
    EXPECT_EQ(keyed({}), (std::vector<std::string>{utf8(u8"SUMMARY:内勤|CATEGORIES:仕事"),
                                                    utf8(u8"SUMMARY:別件|CATEGORIES:別")}));
    // Taken byte by byte, 8E 64 would also name the label d, and both events would go.
    EXPECT_EQ(keyed({to_cp932(utf8(u8"-n仕"))}), (std::vector<std::string>{utf8(u8"SUMMARY:別件|CATEGORIES:別")}));
    EXPECT_EQ(keyed({"-nd"}), (std::vector<std::string>{utf8(u8"SUMMARY:内勤|CATEGORIES:仕事")}));
}

struct CommandCase {
    std::vector<std::string> args;
    int status;
    std::string out_start;  // UTF-8; what standard output begins with
    std::string err;        // UTF-8; standard error whole, "*" for any beginning with the usage
};

const std::string usage_start = utf8(u8"kvical " KALVIO_VERSION ": 予定データを iCalendar 形式で標準出力に書き出します。\n");

TEST(KvicalCommandLine, WhatARunPrintsAndHowItEnds) {
    ScratchDir dir;
    dir.write("KALVIO.DAT", "12/25,x\r\n");
    std::filesystem::create_directory(dir.file("folder"));
    const CommandCase cases[] = {
        {{"--version"}, 0, "kvical " KALVIO_VERSION "\n", ""},
        {{"--help"}, 0, usage_start, ""},
        {{"-x", "--version", "--help"}, 0, "kvical " KALVIO_VERSION "\n", ""},
        {{"-h"}, 0, usage_start, ""},
        {{"/?"}, 0, usage_start, ""},
        {{}, 0, "BEGIN:VCALENDAR\r\n", ""},
        {{"KALVIO.DAT"}, 0, "BEGIN:VCALENDAR\r\n", ""},
        {{"-x"}, 1, "", utf8(u8"知らないオプションです:-x\n") + usage_start},
        {{"-H"}, 1, "", utf8(u8"知らないオプションです:-H\n") + usage_start},
        {{"KALVIO.DAT", "other.dat"}, 1, "", utf8(u8"予定データファイルは一つだけ指定します:other.dat\n") + usage_start},
        {{"nosuch.dat"}, 1, "", utf8(u8"nosuch.dat が開けないよぉ。（ファイルがありません）\n")},
        {{"folder"}, 1, "", utf8(u8"folder が開けないよぉ。（フォルダです）\n")},
    };
    for (const CommandCase& c : cases) {
        RunRequest request;
        request.program = kvical_binary();
        request.argv0 = dir.file("kvical");  // the default data file is the one beside it
        request.args = c.args;
        request.cwd = dir.path();
        request.env = {"LC_ALL=C.UTF-8", "TZ=JST-9"};
        const RunResult r = run_program(request);
        SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args[0]);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.out_start.rfind("BEGIN:VCALENDAR", 0) == 0) expect_valid_calendar(r.out);
        EXPECT_EQ(r.out.substr(0, c.out_start.size()), c.out_start);
        if (c.out_start.empty()) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        }
    }
    // The usage screen names the default data file, and in the C locale it is CP932.
    RunRequest request;
    request.program = kvical_binary();
    request.argv0 = dir.file("kvical");
    request.args = {"--help"};
    request.env = {"LC_ALL=C"};
    const RunResult r = run_program(request);
    EXPECT_NE(r.out.find(to_cp932(utf8(u8"デフォルトの予定データファイル: ")) + dir.file("KALVIO.DAT") + "\n"),
              std::string::npos)
        << r.out;
}

// Without a file argument, the schedule is the one the viewer reads by default.
TEST(KvicalCommandLine, TheDefaultScheduleIsTheViewers) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("data/kalvio"));
    dir.write("data/kalvio/KALVIO.DAT", "12/25,in the data folder\r\n");
    const std::string xdg = dir.file("data");
    // The home folder is never made; the schedule is in the XDG data folder only.
    const kalvio::EnvLookup env = lookup_in({{"XDG_DATA_HOME", xdg}, {"HOME", dir.file("home")}});
    // Every call is a new run with the program name as its only argument, so the default file is
    // looked for again each time.
    const auto summary = [&] {
        CapturedOut out, err;
        const int status =
            kalvio::kvical::run_kvical({dir.file("bin/kvical")}, env, noon_2026_12_20, out.file(), err.file(), false);
        const auto events = events_of(out.bytes());
        return std::to_string(status) + (events.empty() ? "" : " " + property(events[0], "SUMMARY"));
    };
    EXPECT_EQ(summary(), "0 SUMMARY:in the data folder");
    // Until now the program's folder did not even exist. With a schedule in both places, the one
    // beside the program wins.
    std::filesystem::create_directories(dir.file("bin"));
    dir.write("bin/KALVIO.DAT", "12/25,beside the program\r\n");
    EXPECT_EQ(summary(), "0 SUMMARY:beside the program");
}

TEST(KvicalCommandLine, FailuresToWriteAndAnEmptySchedule) {
    ScratchDir dir;
    dir.write("KALVIO.DAT", "");
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    CapturedOut err;
    const int status = kalvio::kvical::run_kvical({dir.file("kvical")}, no_env, noon_2026_12_20, full, err.file(), true);
    std::fclose(full);
    const std::string message = err.bytes();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, utf8(u8"カレンダーが書き込めません（空きがありません）\n"));

    // The usage screen and the version line alike.
    for (const char* option : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(option);
        std::FILE* no_room = std::fopen("/dev/full", "w");
        ASSERT_NE(no_room, nullptr);
        CapturedOut said;
        const int shown = kalvio::kvical::run_kvical({dir.file("kvical"), option}, no_env, noon_2026_12_20, no_room,
                                                     said.file(), true);
        std::fclose(no_room);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(said.bytes(), utf8(u8"標準出力に書き込めません（空きがありません）\n"));
    }

    const Export empty = export_schedule(dir, "#only a comment\n");
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "BEGIN:VCALENDAR\r\nPRODID:-//Kalvio//kvical " KALVIO_VERSION "//JA\r\nVERSION:2.0\r\n"
                         "CALSCALE:GREGORIAN\r\nEND:VCALENDAR\r\n");
}

// What a schedule of someone else may hold, and what the calendar makes of it.
TEST(KvicalRun, HostileTextsAndTheFolding) {
    ScratchDir dir;
    std::string text = "@Ameet;ing,b\\c\n";  // CP932 as it stands: all ASCII up to the last lines
    // Texts whose last folded piece is 74 octets, where a line may end in a bare CR.
    for (const std::size_t size : {73, 74, 147, 148, 221}) text += "12/25," + std::string(size, 'x') + "\n";
    text += "12/26,a\x1b]0;pwn\x07" "b\x1b]2;t\x1b\\c\x1b[1;31md\x1b(Be\x1b" "7f\x01\x0b\x1f\x7fg\n";
    text += "12/27,\x1b]52;c;cHduZWQ=";  // an OSC without its end takes the rest of the line
    text += "\n" + to_cp932(utf8(u8"月,21:00-21:00,同じ時刻,note\n月,21:00-21:01,一分,\n"));
    const Export e = export_schedule(dir, text);
    ASSERT_EQ(e.status, 0) << e.err;
    const auto events = events_of(e.out);
    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(property(events[0], "CATEGORIES"), "CATEGORIES:meet\\;ing\\,b\\\\c");
    const std::size_t sizes[] = {73, 74, 147, 148, 221};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(property(events[i], "SUMMARY").size(), 8 + sizes[i]);
    EXPECT_EQ(property(events[5], "SUMMARY"), "SUMMARY:abcdefg");
    EXPECT_EQ(property(events[6], "SUMMARY"), "") << "an empty text is left out";
    // A programme that ends as it starts is on for its minute, as the viewer shows it.
    EXPECT_EQ(property(events[7], "DTSTART"), "DTSTART:20261221T210000");
    EXPECT_EQ(property(events[7], "DTEND"), "DTEND:20261221T210100");
    EXPECT_EQ(property(events[8], "DTEND"), "DTEND:20261221T210100");
    EXPECT_EQ(e.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(e.out.find("pwn"), std::string::npos);
    EXPECT_EQ(e.out.find("52;"), std::string::npos);
}

// A UTF-8 line reaches the calendar in its own characters, also those CP932 lacks; the
// escape sequences of a UTF-8 line, C1 controls among them, go whole too.
TEST(KvicalRun, UTF8LinesKeepTheirCharacters) {
    ScratchDir dir;
    const std::string data = utf8(u8"\uFEFF@Aお茶☕\n12/25,ケーキ🎂½\n月,21:00-21:54,ドラマ☕,8ch½\n"
                                  u8"12/26,色\u009b31m付き\u009d0;題\u009cおわり\n") +
                             to_cp932(utf8(u8"12/27,シフトJISの行\n"));
    const Export e = export_schedule(dir, data);
    ASSERT_EQ(e.status, 0) << e.err;
    const auto events = events_of(e.out);
    ASSERT_EQ(events.size(), 4u);
    // (Outside the test macros, which would spell these characters in CP932.)
    const std::string cake = utf8(u8"SUMMARY:ケーキ🎂½"), tea = utf8(u8"CATEGORIES:お茶☕"),
                      drama = utf8(u8"SUMMARY:ドラマ☕"), note = utf8(u8"DESCRIPTION:8ch½");
    EXPECT_EQ(property(events[0], "SUMMARY"), cake);
    EXPECT_EQ(property(events[0], "CATEGORIES"), tea);
    EXPECT_EQ(property(events[1], "SUMMARY"), drama);
    EXPECT_EQ(property(events[1], "DESCRIPTION"), note);
    EXPECT_EQ(property(events[2], "SUMMARY"), utf8(u8"SUMMARY:色付きおわり"));
    EXPECT_EQ(property(events[3], "SUMMARY"), utf8(u8"SUMMARY:シフトJISの行"));
}

// A device is read like a pipe, to at most 1 GiB (written to a temporary file).
TEST(KvicalCommandLine, AnEndlessDeviceEnds) {
    RunRequest request;
    request.program = "/usr/bin/timeout";
    request.args = {"-s", "KILL", "120", kvical_binary(), "/dev/zero"};
    request.env = {"LC_ALL=C.UTF-8", "TZ=JST-9"};
    const RunResult r = run_program(request);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, utf8(u8"/dev/zero が開けないよぉ。（ファイルが大きすぎます）\n"));
}

}  // namespace
