// Whole kalvio runs on UTF-8 schedules: the same schedule in CP932 and in UTF-8,
// with and without the mark, with a line of the other encoding among its lines, from
// a file or a pipe, lists byte for byte the same; values from a UTF-8 locale count as
// their CP932 forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/run_program.h"
#include "util/text.h"

using namespace kalvio::testing;

namespace {

std::string dos_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out + "\x1a";
}

// Every kind of line, long titles, a long label name, a line past 254 bytes and
// half-width katakana; every character has a CP932 code that reads back as itself.
std::string schedule_text() {
    std::string text = utf8(u8R"(# 予定ファイル: UTF-8 でも同じ ﾃｽﾄ
*月/,毎週の朝会ｱｻｶｲ

x3/1,取り消した予定
X3/1,取り消した予定
#コメント
@Aしごと・ﾃﾞｰﾀ整理
3/1,年度末の準備をする長い長い長い長い長い長い長い長い長い長い長い長い長い題名の予定です
!3/2,!1締め切り ｼﾒｷﾘ
*月/1,第1・第3月曜の定例ﾃｲﾚｲ
*月/2,第2・第4月曜の報告会
**/1,毎月1日の支払い
!**/2,!2毎月2日の締め
*1/1,奇数月1日の点検
*4/1,四半期の報告
*3/1,出ない予定
-3/1,消す行
P3/2,Pつきの予定
P@Bテレビ番組ﾊﾞﾝｸﾞﾐ
月,21:00-21:54,ドラマ「長い長い長い長い長い長い長い長い長い長い長い長い長い題名」,8ch ﾁｬﾝﾈﾙ
月,21:08-21:12,ﾐﾆ番組,
月,22:00-23:30,ﾆｭｰｽ ｽﾃｰｼｮﾝ,ﾃﾚﾋﾞ
!火,??:??-??:??,特番,
月,23:30-0:30,深夜映画,
水,7:00-8:00,朝の番組,
3/1,21:05-21:30,特別番組ﾄｸﾍﾞﾂ,4ch
3/2,9:00-9:30,時間つきの予定,会場Ａ
@
3/1,見出しなしの予定
)");
    text += utf8(u8"@Cとても長いラベル名");
    for (int i = 0; i < 12; ++i) text += utf8(u8"のつづき");
    text += "\n";
    text += utf8(u8"3/1,ながい行");
    for (int i = 0; i < 30; ++i) text += utf8(u8"あｲう");
    text += "\n";
    return text;
}

// The schedule's lines that begin with `start` in the other encoding: UTF-8 text gets
// them in CP932, CP932 text in UTF-8.
std::string with_other_line(const std::string& text, const std::string& start, bool text_is_utf8) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        if (line.starts_with(start)) line = text_is_utf8 ? to_cp932(line) : to_utf8(line);
        out += line;
        if (end < text.size()) out += '\n';
        at = end + 1;
    }
    return out;
}

// A relative path from `dir` to standard input, since a first '/' would make it an option.
std::string stdin_path(const ScratchDir& dir) {
    std::string to_root;
    for (char c : dir.path()) {
        if (c == '/') to_root += "../";
    }
    return to_root + "dev/stdin";
}

// `piped`: the schedule comes from a pipe instead of KALVIO.DAT.
RunResult run_at(const std::string& locale, std::vector<std::string> args,
                 const ScratchDir& dir, std::vector<std::string> env = {},
                 const std::string* piped = nullptr) {
    RunRequest request;
    request.program = kalvio_binary();
    request.args = std::move(args);
    request.args.push_back(piped ? stdin_path(dir) : "KALVIO.DAT");
    if (piped) request.stdin_bytes = *piped;
    request.cwd = dir.path();
    request.env = {"LC_ALL=" + locale, "TZ=JST-9"};
    request.env.insert(request.env.end(), env.begin(), env.end());
    request.faketime = "2027-03-01 21:10:00";  // a Monday evening
    return run_program(request);
}

std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) s += a + " ";
    return s;
}

}  // namespace

TEST(Utf8Runs, SameScheduleSameListing) {
    ASSERT_FALSE(faketime_library().empty()) << "libfaketime is missing";
    const std::string text = dos_text(schedule_text());
    const std::string cp932_text = to_cp932(text);
    // Each line picked shows in the listings; the programme line also has ﾁｬﾝﾈﾙ.
    const std::string programme = utf8(u8"月,21:00-21:54,ドラマ"), label = utf8(u8"@Aしごと");
    struct Form { const char* name; std::string bytes; };
    const Form forms[] = {
        {"UTF-8", text},
        {"UTF-8 with the mark", "\xEF\xBB\xBF" + text},
        {"UTF-8, one programme line in CP932", with_other_line(text, programme, true)},
        {"UTF-8, one label line in CP932", with_other_line(text, label, true)},
        {"CP932, one programme line in UTF-8", with_other_line(cp932_text, to_cp932(programme), false)},
        {"CP932, one label line in UTF-8", with_other_line(cp932_text, to_cp932(label), false)},
    };
    for (int i = 2; i < 6; ++i) ASSERT_TRUE(forms[i].bytes != text && forms[i].bytes != cp932_text) << forms[i].name;
    const std::vector<std::vector<std::string>> arg_sets = {
        {"-m", "-a3"},
        {"-m", "-c", "-o", "-a2"},
        {"-m", "-u", "-l", "-nB"},
        {"-m", "-t333", "-nA"},
        {"-m4", "-a1"},  // the pager, without a terminal: prompts on standard error
    };
    ScratchDir cp932_dir;
    cp932_dir.write("KALVIO.DAT", cp932_text);
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const auto& args : arg_sets) {
            SCOPED_TRACE(std::string(locale) + " " + joined(args));
            const RunResult want = run_at(locale, args, cp932_dir);
            EXPECT_EQ(want.status, 0);
            for (const auto& form : forms) {
                SCOPED_TRACE(form.name);
                ScratchDir dir;
                dir.write("KALVIO.DAT", form.bytes);
                for (const std::string* piped : {static_cast<const std::string*>(nullptr), &form.bytes}) {
                    SCOPED_TRACE(piped ? "from a pipe" : "from a file");
                    const RunResult got = run_at(locale, args, dir, {}, piped);
                    EXPECT_EQ(got.out, want.out);
                    EXPECT_EQ(got.err, want.err);
                    EXPECT_EQ(got.status, want.status);
                }
            }
        }
    }
    // The listing is no empty agreement: long titles and half-width katakana show.
    const RunResult c = run_at("C", {"-m", "-c", "-a1"}, cp932_dir);
    EXPECT_NE(c.out.find("ﾆｭｰｽ ｽﾃｰｼｮﾝ"), std::string::npos) << to_utf8(c.out);
    EXPECT_NE(c.out.find("ドラマ「長い長い"), std::string::npos);
    EXPECT_NE(c.out.find("ﾄｸﾍﾞﾂ"), std::string::npos);
    EXPECT_NE(c.out.find("とても長いラベル名"), std::string::npos);
    EXPECT_NE(c.out.find("あｲうあｲう"), std::string::npos);
    EXPECT_EQ(c.out.find("消す行"), std::string::npos);
    const RunResult u = run_at("C.UTF-8", {"-m", "-c", "-a1"}, cp932_dir);
    EXPECT_EQ(u.out, to_utf8(c.out));
}

TEST(Utf8Runs, LocaleValuesCountAsTheirCp932Forms) {
    ASSERT_FALSE(faketime_library().empty()) << "libfaketime is missing";
    ScratchDir cp932_dir;
    cp932_dir.write("KALVIO.DAT", to_cp932(utf8(u8"@ﾃテレビ\n月,20:00-20:30,前,\n月,21:00-21:54,ドラマ,8ch\n月,21:12-22:00,次,\n"
                                                 u8"@Bしごと\n3/1,会議\n")));
    // Each environment, written in UTF-8; its CP932 form is the same text converted.
    struct Case {
        std::vector<std::string> env;
        std::vector<std::string> args;
        bool bytes_differ = true;  // taken as bytes, the UTF-8 form would show otherwise
    };
    const Case cases[] = {
        {{utf8(u8"KVUSER=ぽこ太郎です")}, {}},
        {{utf8(u8"USER=たろう")}, {}},                           // cut to two characters
        {{utf8(u8"USER=ﾀﾛｳ")}, {}},
        {{utf8(u8"KVONAIR=放送中です！")}, {}},                  // cut to 10 CP932 bytes
        {{utf8(u8"KVONAIR=ﾎｳｿｳﾁｭｳﾃﾞｽﾖ"), utf8(u8"KVSOON=もうすぐ始まる")}, {}},
        {{utf8(u8"KVONAIR=abcdefghiあ")}, {}, false},            // the 10th byte begins あ
        {{utf8(u8"KVONAIR=abcdefghｱｲ")}, {}},                   // 10 CP932 bytes: whole
        {{utf8(u8"KVEND=おわり"), "KVONAIR=ON"}, {"-o"}},
        {{}, {utf8(u8"-nﾃ")}},                                   // a one-byte label character
        {{}, {utf8(u8"-nﾃB")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.env) + joined(c.args));
        std::vector<std::string> cp932_env, cp932_args;
        for (const auto& e : c.env) cp932_env.push_back(to_cp932(e));
        for (const auto& a : c.args) cp932_args.push_back(to_cp932(a));
        std::vector<std::string> args = {"-m", "-t030"}, c_args = args;
        args.insert(args.end(), c.args.begin(), c.args.end());
        c_args.insert(c_args.end(), cp932_args.begin(), cp932_args.end());

        const RunResult want = run_at("C", c_args, cp932_dir, cp932_env);
        const RunResult got = run_at("C.UTF-8", args, cp932_dir, c.env);
        EXPECT_EQ(want.status, 0);
        EXPECT_EQ(got.out, to_utf8(want.out));
        if (c.bytes_differ) {
            const RunResult bytes = run_at("C", args, cp932_dir, c.env);
            EXPECT_NE(bytes.out, want.out);
        }
    }
}

TEST(Utf8Runs, ValuesThatAreNoUtf8AreTakenAsBytes) {
    ASSERT_FALSE(faketime_library().empty()) << "libfaketime is missing";
    ScratchDir dir;
    dir.write("KALVIO.DAT", "");
    // CP932 bytes in a UTF-8 locale: no valid UTF-8, so the title holds them as they are.
    const RunResult c = run_at("C", {"-m"}, dir, {"KVUSER=\x82\xDB\x82\xB1TARO"});
    const RunResult u = run_at("C.UTF-8", {"-m"}, dir, {"KVUSER=\x82\xDB\x82\xB1TARO"});
    EXPECT_NE(c.out.find("\x82\xDB\x82\xB1TARO"), std::string::npos);
    EXPECT_EQ(u.out, to_utf8(c.out));
}

TEST(Utf8Runs, APipeReadsLikeAFile) {
    ASSERT_FALSE(faketime_library().empty()) << "libfaketime is missing";
    ScratchDir dir;
    const std::string schedule = utf8(u8"3/1,ひなﾏﾂﾘ\n");
    struct Case { const char* what; std::string bytes; };
    const Case cases[] = {
        {"marked", "\xEF\xBB\xBF" + schedule},
        {"unmarked", schedule},
        {"CP932", to_cp932(schedule)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = run_at("C", {"-m", "-c", "-t010"}, dir, {}, &c.bytes);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("        ひなﾏﾂﾘ "), std::string::npos) << r.out;
    }
}

// A label key is one character: 仕 is 8E 64, so its trail byte is the letter 'd', and
// 事 (8E 96) shares its lead byte. Only the character named hides a group.
TEST(LabelKeys, OneCharacterEachInEitherEncoding) {
    ASSERT_FALSE(faketime_library().empty()) << "libfaketime is missing";
    const std::string schedule = utf8(u8"@仕仕事\n3/1,a\n@d別\n3/1,b\n@A英\n3/1,c\n@事事務\n3/1,d\n@ｱ半角\n3/1,e\n");
    struct Case { std::string hidden; std::vector<std::string> shown; };
    const Case cases[] = {
        {"", {"仕事", "a", "別", "b", "英", "c", "事務", "d", "半角", "e"}},
        {utf8(u8"仕"), {"別", "b", "英", "c", "事務", "d", "半角", "e"}},
        {"d", {"仕事", "a", "英", "c", "事務", "d", "半角", "e"}},
        {"A", {"仕事", "a", "別", "b", "事務", "d", "半角", "e"}},
        {utf8(u8"ｱ事"), {"仕事", "a", "別", "b", "英", "c"}},
        {utf8(u8"A仕d"), {"事務", "d", "半角", "e"}},
    };
    ScratchDir cp932_dir, utf8_dir;
    cp932_dir.write("KALVIO.DAT", to_cp932(schedule));
    utf8_dir.write("KALVIO.DAT", schedule);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hidden);
        std::vector<std::string> args = {"-m", "-c", "-t010"};
        if (!c.hidden.empty()) args.push_back("-n" + to_cp932(c.hidden));
        const RunResult r = run_at("C", args, cp932_dir);
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> shown;
        std::size_t at = r.out.find('\n', r.out.find('\n') + 1) + 1;  // past the title and heading
        for (std::size_t end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
            std::string line = r.out.substr(at, end - at);
            if (line.starts_with("====")) break;
            while (!line.empty() && line.back() == ' ') line.pop_back();
            shown.push_back(line.substr(line.find_first_not_of(" ")));
        }
        EXPECT_EQ(shown, c.shown);
        // The same keys given in UTF-8, and the schedule in UTF-8: the same listing.
        std::vector<std::string> utf8_args = {"-m", "-c", "-t010"};
        if (!c.hidden.empty()) utf8_args.push_back("-n" + c.hidden);
        EXPECT_EQ(run_at("C.UTF-8", utf8_args, utf8_dir).out, to_utf8(r.out));
    }
}

// The shipped samples: KALVIO.DAT in UTF-8 with LF line ends, KALVIO.SJIS.DAT the same
// schedule in CP932 with CR LF; the two list alike, byte for byte, in both locales.
TEST(Utf8Runs, TheTwoSamplesListAlike) {
    ASSERT_FALSE(faketime_library().empty()) << "libfaketime is missing";
    auto read = [](const char* name) {
        std::ifstream in(std::string(KALVIO_SOURCE) + "/examples/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string utf8_sample = read("KALVIO.DAT"), sjis_sample = read("KALVIO.SJIS.DAT");
    ASSERT_FALSE(utf8_sample.empty());
    EXPECT_EQ(utf8_sample.find('\r'), std::string::npos);
    std::string crlf;
    for (char c : utf8_sample) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(to_cp932(crlf), sjis_sample);
    ScratchDir utf8_dir, sjis_dir;
    utf8_dir.write("KALVIO.DAT", utf8_sample);
    sjis_dir.write("KALVIO.DAT", sjis_sample);
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const std::vector<std::string>& args : {std::vector<std::string>{"-m"}, {"-m", "-c", "-t333", "-a40"}}) {
            SCOPED_TRACE(std::string(locale) + " " + joined(args));
            const RunResult want = run_at(locale, args, sjis_dir), got = run_at(locale, args, utf8_dir);
            EXPECT_EQ(want.status, 0);
            EXPECT_EQ(got.out, want.out);
            EXPECT_EQ(got.err, want.err);
            EXPECT_EQ(got.status, want.status);
        }
    }
}
