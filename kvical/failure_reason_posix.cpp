/*
 * Turns an errno value into a parenthesised reason, from a fixed table first and from the system's
 * own words otherwise, and tells by stat whether a path is a folder.
 */
#include "kvical/failure_reason_posix.h"

#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cstring>

namespace kalvio::kvical {

namespace {

struct Reason {
    int error;
    const char* text;
};

constexpr Reason reasons[] = {
    {ENOENT, "ファイルがありません"},
    {ENOTDIR, "パスの途中がフォルダではありません"},
    {EISDIR, "フォルダです"},
    {EACCES, "許可がありません"},
    {EPERM, "許可がありません"},
    {EROFS, "読み出し専用です"},
    {ENOSPC, "空きがありません"},
    {EDQUOT, "空きがありません"},
    {ELOOP, "リンクが循環しています"},
    {ENAMETOOLONG, "名前が長すぎます"},
    {EMFILE, "開いているファイルが多すぎます"},
    {ENFILE, "開いているファイルが多すぎます"},
    {EIO, "入出力エラーです"},
    {EFBIG, "ファイルが大きすぎます"},
    {ENOMEM, "メモリが足りません"},
};

}  // namespace

std::string failure_reason(int error) {
    std::string text = "（";
    const char* found = nullptr;
    for (const Reason& r : reasons) {
        if (r.error == error) {
            found = r.text;
            break;
        }
    }
    if (found) {
        text += found;
    } else {
        // The C locale's words, whatever locale the program runs in.
        locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        // Plain strerror serves when newlocale fails. The words are copied into text before
        // freelocale, as strerror_l's result may not outlive its locale.
        text += c_locale ? strerror_l(error, c_locale) : std::strerror(error);
        if (c_locale) freelocale(c_locale);
    }
    text += "）";
    return text;
}

// stat follows symbolic links, so a link to a folder counts; a path that stat fails on gives
// false, just as a plain file does.
bool names_folder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace kalvio::kvical
