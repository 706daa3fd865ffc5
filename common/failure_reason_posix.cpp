#include "common/failure_reason_posix.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace kalvio {

namespace {

struct Reason {
    int errnum;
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
    {ESPIPE, "シークできません"},
};

// Whatever the user's locale, the other reasons stay in the C locale's words: they
// are ASCII, so they read the same in CP932.
std::string c_locale_text(int errnum) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (c_locale) return strerror_l(errnum, c_locale);
    return "Unknown error " + std::to_string(errnum);
}

}  // namespace

std::string failure_reason(int errnum) {
    for (const Reason& r : reasons) {
        if (r.errnum == errnum) return r.text;
    }
    return c_locale_text(errnum);
}

std::string reason_suffix(int errnum) {
    return "（" + failure_reason(errnum) + "）";
}

}  // namespace kalvio
