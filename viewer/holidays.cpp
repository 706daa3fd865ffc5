// find_holiday and the fixed table of holidays and named days.
#include "viewer/holidays.h"

#include <cstdint>

#include "viewer/day_loop.h"
#include "schedule/holidays_law.h"
#include "viewer/viewer_run.h"

namespace kalvio {
namespace {

struct DayRule {
    std::int16_t month, mday;
    const char* name;
    DayKind kind;
};

// The same dates every year: the equinox days are fixed here, not computed.
constexpr DayRule day_rules[] = {
    { 1,  1, "元旦",           holiday},
    { 1, 15, "成人の日",       holiday},
    { 2, 11, "建国記念日",     holiday},
    { 2, 14, "バレンタインデー", named_day},
    { 3, 14, "ホワイトデー",   named_day},
    { 3, 21, "春分の日",       holiday},
    { 4, 29, "みどりの日",     holiday},
    { 5,  3, "憲法記念日",     holiday},
    { 5,  4, "国民の休日",     holiday},
    { 5,  5, "こどもの日",     holiday},
    { 7, 20, "海の日",         holiday},
    { 9, 15, "敬老の日",       holiday},
    { 9, 23, "秋分の日",       holiday},
    {10, 10, "体育の日",       holiday},
    {11,  3, "文化の日",       holiday},
    {11, 23, "勤労感謝の日",   holiday},
    {12, 23, "天皇誕生日",     holiday},
    {12, 24, "クリスマスイブ", named_day},
    {12, 25, "クリスマス",     named_day},
    {12, 31, "大晦日",         named_day},
};

constexpr const char* substitute_name = "振替休日";

const DayRule* find_rule(const DayCursor& c) {
    for (const DayRule& rule : day_rules)
        if (rule.month == c.month && rule.mday == c.mday) return &rule;
    return nullptr;
}

void mark_named_day(ViewerRun& run, const char* name) {
    run.scratch_buf = name;
    run.cursor.day_kind = named_day;
}

void find_table_holiday(ViewerRun& run) {
    DayCursor& c = run.cursor;
    if (const DayRule* rule = find_rule(c)) {
        if (rule->kind == holiday)
            set_holiday(run, rule->name);
        else
            mark_named_day(run, rule->name);
    }
    if (c.day_kind == holiday && c.wday == 0) {
        run.substitute_pending = true;
        return;
    }
    if (run.substitute_pending) {
        // Only the very next day substitutes; a holiday there keeps its own name.
        run.substitute_pending = false;
        if (c.day_kind != holiday) set_holiday(run, substitute_name);
    }
}

// The law decides holidays from the date alone; the table still gives the named days.
void find_law_holiday(ViewerRun& run) {
    const DayCursor& c = run.cursor;
    if (const char* name = law_holiday_name(c.tm.tm_year + 1900, c.month, c.mday)) {
        set_holiday(run, name);
        return;
    }
    const DayRule* rule = find_rule(c);
    if (rule && rule->kind == named_day) mark_named_day(run, rule->name);
}

}  // namespace

void set_holiday(ViewerRun& run, std::string_view name) {
    run.cursor.day_kind = holiday;
    run.scratch_buf = name;
}

void find_holiday(ViewerRun& run) {
    run.cursor.day_kind = ordinary_day;
    refresh_day_fields(run);
    if (run.options.table_calendar)
        find_table_holiday(run);
    else
        find_law_holiday(run);
}

}  // namespace kalvio
