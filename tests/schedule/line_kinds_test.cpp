// The classifier of data lines: each kind with its fields, and the reason a line that
// fits no form is never shown.
#include <gtest/gtest.h>

#include <string>

#include "schedule/lines.h"

using namespace kalvio;

namespace {

struct KindCase {
    const char* line;
    LineKind kind;
    int weekday, week, month, day;  // -1 weekday, 0 otherwise, where the kind has none
    const char* text;               // label name, programme or entry text; nullptr for none
    DropReason reason = DropReason::none;
};

constexpr auto blank = LineKind::blank, comment = LineKind::comment, crossed_out = LineKind::crossed_out,
               label = LineKind::label, label_end = LineKind::label_end,
               programme = LineKind::weekday_programme, weekly = LineKind::weekly_entry,
               monthly = LineKind::monthly_entry, dated = LineKind::dated_entry,
               malformed = LineKind::malformed;

const KindCase kind_cases[] = {
    {"", blank, -1, 0, 0, 0, nullptr},
    {"#メモ", comment, -1, 0, 0, 0, nullptr},
    {"x3/3,取りやめた予定", crossed_out, -1, 0, 0, 0, nullptr},
    {"X", crossed_out, -1, 0, 0, 0, nullptr},
    {"@Aしごと", label, -1, 0, 0, 0, "しごと"},
    {"@A", label, -1, 0, 0, 0, ""},
    {"@", label_end, -1, 0, 0, 0, ""},
    {"@\x01見出しなし", label_end, -1, 0, 0, 0, "見出しなし"},
    {"@\x1f" "x", label_end, -1, 0, 0, 0, "x"},
    {"@ 空白", label, -1, 0, 0, 0, "空白"},
    {"P@Cx", label, -1, 0, 0, 0, "x"},
    {"12/25,年末の会議", dated, -1, 0, 12, 25, "年末の会議"},
    {"!1/10,!1締め切り", dated, -1, 0, 1, 10, "!1締め切り"},
    {" 1/ 5,blanks", dated, -1, 0, 1, 5, "blanks"},
    {"01/005th,zeros", dated, -1, 0, 1, 5, "zeros"},
    {"P5/5,かぶと", dated, -1, 0, 5, 5, "かぶと"},
    {"65537/1,wraps", dated, -1, 0, 1, 1, "wraps"},
    {"-65535/1,wraps", dated, -1, 0, 1, 1, "wraps"},
    {"1/2,a,b", dated, -1, 0, 1, 2, "a,b"},
    {"月,21:00-21:54,ドラマ,8ch", programme, 1, 0, 0, 0, "21:00-21:54,ドラマ,8ch"},
    {"!土,??:?\?-??:??,特番,", programme, 6, 0, 0, 0, "??:?\?-??:??,特番,"},
    {"月,", programme, 1, 0, 0, 0, ""},
    {"*月/1,定例会", weekly, 1, 1, 0, 0, "定例会"},
    {"*金/,週報を書く", weekly, 5, 0, 0, 0, "週報を書く"},
    {"*日/2,x", weekly, 0, 2, 0, 0, "x"},
    {"**/25,給料日", monthly, -1, 0, 0, 25, "給料日"},
    {"*4/1,四半期の報告", monthly, -1, 0, 0, 1, "四半期の報告"},
    {"*1odd/5,x", monthly, -1, 0, 0, 5, "x"},
    // Lines that fit no form, and why.
    {"P#x", malformed, -1, 0, 0, 0, nullptr, DropReason::no_month_delimiter},
    {"P", malformed, -1, 0, 0, 0, nullptr, DropReason::no_month_delimiter},
    {"!@A", malformed, -1, 0, 0, 0, nullptr, DropReason::no_month_delimiter},
    {"hello", malformed, -1, 0, 0, 0, nullptr, DropReason::no_month_delimiter},
    {"月曜,21:00-22:00,x,", malformed, -1, 0, 0, 0, nullptr, DropReason::no_month_delimiter},
    {"月", malformed, -1, 0, 0, 0, nullptr, DropReason::no_month_delimiter},
    {"13/1,x", malformed, -1, 0, 0, 0, nullptr, DropReason::month_out_of_range},
    {"0/1,x", malformed, -1, 0, 0, 0, nullptr, DropReason::month_out_of_range},
    {"-3/5,削除", malformed, -1, 0, 0, 0, nullptr, DropReason::month_out_of_range},
    {"1/32,x", malformed, -1, 0, 0, 0, nullptr, DropReason::day_out_of_range},
    {"1/,x", malformed, -1, 0, 0, 0, nullptr, DropReason::day_out_of_range},
    {"1/5 x", malformed, -1, 0, 0, 0, nullptr, DropReason::no_day_delimiter},
    {"*月/3,x", malformed, -1, 0, 0, 0, nullptr, DropReason::week_out_of_range},
    {"*月/-1,x", malformed, -1, 0, 0, 0, nullptr, DropReason::week_out_of_range},
    {"*月/1", malformed, -1, 0, 0, 0, nullptr, DropReason::no_week_delimiter},
    {"*3/5,x", malformed, -1, 0, 0, 0, nullptr, DropReason::unknown_selector},
    {"*月x/1,x", malformed, -1, 0, 0, 0, nullptr, DropReason::unknown_selector},
    {"*", malformed, -1, 0, 0, 0, nullptr, DropReason::unknown_selector},
    {"**", malformed, -1, 0, 0, 0, nullptr, DropReason::no_selector_delimiter},
    {"**/0,x", malformed, -1, 0, 0, 0, nullptr, DropReason::day_out_of_range},
    {"**/5", malformed, -1, 0, 0, 0, nullptr, DropReason::no_day_delimiter},
};

}  // namespace

TEST(LineKinds, KindAndFields) {
    for (const auto& c : kind_cases) {
        SCOPED_TRACE(c.line);
        const DataLine line = classify_line(c.line);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.reason, c.reason);
        if (c.kind == malformed) continue;
        EXPECT_EQ(line.weekday, c.weekday);
        EXPECT_EQ(line.week, c.week);
        EXPECT_EQ(line.month, c.month);
        EXPECT_EQ(line.day, c.day);
        if (c.text) {
            ASSERT_NE(line.text, nullptr);
            EXPECT_EQ(std::string(line.text), c.text);
        }
    }
}

TEST(LineKinds, PrefixHighlightAndLabelKey) {
    const DataLine prefixed = classify_line("p!1/2,x");
    EXPECT_TRUE(prefixed.prefixed);
    EXPECT_TRUE(prefixed.highlight);
    EXPECT_EQ(std::string(prefixed.body), "1/2,x");

    // The "!" comes after the prefix only: "!P" is an entry line's body "P...".
    const DataLine late_prefix = classify_line("!P1/2,x");
    EXPECT_FALSE(late_prefix.prefixed);
    EXPECT_EQ(late_prefix.kind, LineKind::malformed);

    // The key is an unsigned byte: a high byte opens a group with a heading.
    const DataLine high_key = classify_line("@\xb1name");
    EXPECT_EQ(high_key.kind, LineKind::label);
    EXPECT_EQ(high_key.label_key, 0xb1);
    EXPECT_EQ(classify_line("@").label_key, 0);

    // The key is one character: a lead byte and a trail byte make one (仕 is 8E 64).
    struct Case { const char* line; int key_size; const char* name; };
    const Case keys[] = {
        {"@仕仕事", 2, "仕事"}, {"@Aしごと", 1, "しごと"}, {"@ｱ半角", 1, "半角"},
        {"@\x82", 1, ""}, {"@\x82 x", 1, " x"}, {"@\x1f" "x", 1, "x"}, {"@", 0, ""},
    };
    for (const Case& c : keys) {
        SCOPED_TRACE(c.line);
        const DataLine label = classify_line(c.line);
        EXPECT_EQ(label.label_key_size, c.key_size);
        EXPECT_EQ(std::string(label.text), c.name);
        EXPECT_EQ(label.text, c.line + 1 + c.key_size);
        EXPECT_EQ(label.key(), std::string_view(c.line + 1, c.key_size));
    }
}

TEST(LineKinds, StarMonthsBySelector) {
    struct Case { const char* line; StarMonths months; int taken_month, left_month; };
    const Case cases[] = {
        {"**/1,x", StarMonths::every, 7, 0},
        {"*1/1,x", StarMonths::odd, 11, 12},
        {"*2/1,x", StarMonths::even, 2, 3},
        {"*4/1,x", StarMonths::first_of_quarter, 10, 11},
        {"*5/1,x", StarMonths::second_of_quarter, 8, 9},
        {"*6/1,x", StarMonths::third_of_quarter, 12, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const DataLine line = classify_line(c.line);
        ASSERT_EQ(line.kind, LineKind::monthly_entry);
        EXPECT_EQ(line.months, c.months);
        EXPECT_TRUE(months_take(line.months, c.taken_month));
        if (c.left_month != 0) {
            EXPECT_FALSE(months_take(line.months, c.left_month));
        }
    }
}

TEST(LineKinds, WeekFieldTakesDaysOfMonth) {
    // Week 1 takes days 1-7 and 15-21, week 2 days 8-14 and 22-28, week 0 every day.
    for (int mday = 1; mday <= 31; ++mday) {
        SCOPED_TRACE(mday);
        const int week_of_month = (mday - 1) / 7;
        EXPECT_TRUE(week_takes(0, mday));
        EXPECT_EQ(week_takes(1, mday), week_of_month == 0 || week_of_month == 2);
        EXPECT_EQ(week_takes(2, mday), week_of_month == 1 || week_of_month == 3);
    }
}

TEST(LineDetails, Programmes) {
    struct Case {
        const char* line;
        LineKind kind;
        int start_hour, start_minute, end_hour, end_minute;
        const char* title;
        const char* note;
        DropReason reason = DropReason::none;
        int bad_field = -1;  // the time field without its delimiter
    };
    const Case cases[] = {
        {"月,21:00-21:54,ドラマ,8ch", LineKind::weekday_programme, 21, 0, 21, 54, "ドラマ", "8ch"},
        {"日,23:30-0:30,映画,", LineKind::weekday_programme, 23, 30, 0, 30, "映画", ""},
        {"土,??:?\?-??:??,特番,x,y", LineKind::weekday_programme, 0, 0, 0, 0, "特番", "x,y"},
        // A time field is read alone: the "-" after an empty minute is no sign.
        {"月,21:-22:00,t,n", LineKind::weekday_programme, 21, 0, 22, 0, "t", "n"},
        {"12/31,22:00-23:45,年末特番,4ch", LineKind::dated_programme, 22, 0, 23, 45, "年末特番", "4ch"},
        {"月,021:00-22:00,t,n", LineKind::malformed, 0, 0, 0, 0, nullptr, nullptr, DropReason::bad_time_range, 0},
        {"月,21:000-22:00,t,n", LineKind::malformed, 0, 0, 0, 0, nullptr, nullptr, DropReason::bad_time_range, 1},
        {"月,21:00-022:00,t,n", LineKind::malformed, 0, 0, 0, 0, nullptr, nullptr, DropReason::bad_time_range, 2},
        {"月,21:00", LineKind::malformed, 0, 0, 0, 0, nullptr, nullptr, DropReason::bad_time_range, 1},
        {"月,21:00-22:00t,n", LineKind::malformed, 0, 0, 0, 0, nullptr, nullptr, DropReason::bad_time_range, 3},
        {"月,21:00-21:54,ドラマ", LineKind::malformed, 0, 0, 0, 0, nullptr, nullptr,
         DropReason::no_title_delimiter},
        // A dated entry whose text is no programme stays a dated entry.
        {"12/31,会議: 10時", LineKind::dated_entry, 0, 0, 0, 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const LineDetails d = describe_line(c.line);
        EXPECT_EQ(d.line.kind, c.kind);
        EXPECT_EQ(d.line.reason, c.reason);
        EXPECT_EQ(d.programme.bad_field, c.bad_field);
        if (!c.title) continue;
        EXPECT_EQ(d.programme.start_hour, c.start_hour);
        EXPECT_EQ(d.programme.start_minute, c.start_minute);
        EXPECT_EQ(d.programme.end_hour, c.end_hour);
        EXPECT_EQ(d.programme.end_minute, c.end_minute);
        EXPECT_EQ(d.programme.title, c.title);
        EXPECT_EQ(std::string(d.programme.note), c.note);
    }
}

TEST(LineDetails, EntryTextAndColourClass) {
    struct Case { const char* line; int color_class; const char* shown; };
    const Case cases[] = {
        {"1/10,!1締め切り", 1, "締め切り"},
        {"1/10,!0none", 0, "none"},
        {"1/10,plain", 0, "plain"},
        {"**/1,!3x", 3, "x"},
        {"*月/0,!2y", 2, "y"},
        // A text that is only "!" takes the class of its NUL and shows empty.
        {"1/10,!", static_cast<std::uint8_t>('\0' - '0'), ""},
        // A dated programme shows whole where it is listed as an entry.
        {"12/31,22:00-23:45,特番,4ch", 0, "22:00-23:45,特番,4ch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const LineDetails d = describe_line(c.line);
        EXPECT_EQ(d.entry.color_class, c.color_class);
        ASSERT_NE(d.entry.shown, nullptr);
        EXPECT_EQ(std::string(d.entry.shown), c.shown);
    }
}
