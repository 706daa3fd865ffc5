#!/usr/bin/env bash
# The installed pages render with man(1) in a UTF-8 locale, in English and in Japanese,
# without a formatter warning, with their sections and with the Japanese text intact.
# Usage: man_render.sh CMAKE BUILD-DIR PROGRAM[,PROGRAM...]
set -u
cmake=$1 build=$2
IFS=, read -ra programs <<< "$3"
. "$(dirname "$0")/lib.sh"
failed=0
dest=$(scratch_dir)
trap 'rm -rf "$dest"' EXIT
DESTDIR=$dest "$cmake" --install "$build" --prefix /usr > /dev/null 2>&1 \
    || { echo "FAIL: cmake --install failed"; exit 1; }
manpath=$dest/usr/share/man

render() {  # LANGUAGE [SECTION] PAGE: the page as man shows it in an 80-column UTF-8 terminal
    local lang_opt=()
    [ "$1" = ja ] && lang_opt=(-L ja)
    [ $# = 3 ] && { lang_opt+=("$2"); shift; }
    # MANPATH (not -M), so that man looks in the language's subdirectory as it does
    # under /usr/share/man.
    env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 MANWIDTH=80 MANPATH="$manpath" \
        man --warnings "${lang_opt[@]}" "$2" 2> "$dest/stderr" | col -b
}

for p in "${programs[@]}"; do
    en=$(render en "$p")
    [ -s "$dest/stderr" ] && { fail "man $p warned:"; cat "$dest/stderr"; }
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
        printf '%s\n' "$en" | grep -qx "$section" || fail "man $p has no $section section"
    done
    # Japanese text of the examples comes through whole.
    case $p in
        kalvio) sample='KVCALENDAR=table KVONAIR=' ;;
        kvmerge) sample='-12/25,年末の会議' ;;
        kvical) sample='*月/1,定例会' ;;
        kvcheck) sample='月曜,21:00-21:54,ドラマ,8ch' ;;
        kvnotify) sample='月,21:00-21:54,ドラマ,8ch' ;;
    esac
    printf '%s\n' "$en" | grep -qF -- "$sample" || fail "man $p does not show $sample"

    ja=$(render ja "$p")
    [ -s "$dest/stderr" ] && { fail "man -L ja $p warned:"; cat "$dest/stderr"; }
    [ "$(env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 MANPATH="$manpath" man -w -L ja "$p")" = "$manpath/ja/man1/$p.1.gz" ] \
        || fail "man -L ja does not find $manpath/ja/man1/$p.1.gz"
    for section in 名前 書式 説明 オプション 環境変数 ファイル 終了ステータス 例 関連項目; do
        printf '%s\n' "$ja" | grep -qx "$section" || fail "man -L ja $p has no $section section"
    done
    printf '%s\n' "$ja" | grep -q '�' && fail "man -L ja $p shows replacement characters"
    printf '%s\n' "$ja" | grep -qF -- "$sample" || fail "man -L ja $p does not show $sample"
    # No rendered line is wider than the terminal (Japanese characters take two columns).
    width=$(printf '%s\n' "$ja" | LC_ALL=C.UTF-8 wc -L)
    [ "$width" -le 80 ] || fail "man -L ja $p has lines $width columns wide"
done
# The schedule file's format, section 5, the same way.
en=$(render en 5 kalvio)
[ -s "$dest/stderr" ] && { fail "man 5 kalvio warned:"; cat "$dest/stderr"; }
for section in NAME SYNOPSIS DESCRIPTION "KINDS OF LINE" "ENTRY LINES" ENCODINGS FILES EXAMPLES "SEE ALSO"; do
    printf '%s\n' "$en" | grep -qx "$section" || fail "man 5 kalvio has no $section section"
done
ja=$(render ja 5 kalvio)
[ -s "$dest/stderr" ] && { fail "man -L ja 5 kalvio warned:"; cat "$dest/stderr"; }
[ "$(env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 MANPATH="$manpath" man -w -L ja 5 kalvio)" = "$manpath/ja/man5/kalvio.5.gz" ] \
    || fail "man -L ja 5 kalvio does not find $manpath/ja/man5/kalvio.5.gz"
for section in 名前 書式 説明 行の種類 予定の行 文字コード ファイル 例 関連項目; do
    printf '%s\n' "$ja" | grep -qx "$section" || fail "man -L ja 5 kalvio has no $section section"
done
for page in "$en" "$ja"; do
    printf '%s\n' "$page" | grep -qF '*月/1,定例会' || fail "man 5 kalvio does not show *月/1,定例会"
    printf '%s\n' "$page" | grep -qF '月,21:00-21:54,ドラマ,8ch' || fail "man 5 kalvio does not show the programme line"
done
printf '%s\n' "$ja" | grep -q '�' && fail "man -L ja 5 kalvio shows replacement characters"
width=$(printf '%s\n' "$ja" | LC_ALL=C.UTF-8 wc -L)
[ "$width" -le 80 ] || fail "man -L ja 5 kalvio has lines $width columns wide"

[ "$failed" = 0 ] && echo "pages of ${programs[*]} and kalvio(5) render in both languages"
exit $failed
