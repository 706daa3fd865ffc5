#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR with prefix /usr and checks that every file
# lands where Unix tools go, that nothing else is installed, and that the installed
# kalvio lists the installed sample schedule.
# Usage: install_tree.sh CMAKE BUILD-DIR SOURCE-DIR PROGRAM[,PROGRAM...]
set -u
cmake=$1 build=$2 source=$3
IFS=, read -ra programs <<< "$4"
. "$(dirname "$0")/lib.sh"
failed=0
dest=$(scratch_dir)
trap 'rm -rf "$dest"' EXIT

DESTDIR=$dest "$cmake" --install "$build" --prefix /usr > "$dest.log" 2>&1 \
    || { cat "$dest.log"; rm -f "$dest.log"; echo "FAIL: cmake --install failed"; exit 1; }
rm -f "$dest.log"

expected=(usr/share/doc/kalvio/KALVIO.DAT usr/share/doc/kalvio/KALVIO.SJIS.DAT usr/share/doc/kalvio/README.md
          usr/share/doc/kalvio/LICENSE usr/share/man/man5/kalvio.5.gz usr/share/man/ja/man5/kalvio.5.gz)
for p in "${programs[@]}"; do
    expected+=("usr/bin/$p" "usr/share/man/man1/$p.1.gz" "usr/share/man/ja/man1/$p.1.gz")
done
[[ " ${programs[*]} " == *" kvnotify "* ]] && expected+=(usr/lib/systemd/user/kvnotify.service)

# Exactly these files, nothing more.
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$dest" && find . -type f | sed 's|^\./||' | sort) \
    || fail "installed files differ from the expected list (expected <, got >)"

for p in "${programs[@]}"; do
    [ -x "$dest/usr/bin/$p" ] || fail "usr/bin/$p is not executable"
    en=$dest/usr/share/man/man1/$p.1.gz ja=$dest/usr/share/man/ja/man1/$p.1.gz
    gzip -t "$en" 2>/dev/null && gzip -t "$ja" 2>/dev/null || fail "pages of $p are not gzipped"
    cmp -s <(page_text "$source/docs/$p.1") <(gzip -dc "$en") || fail "English page of $p differs from docs/"
    cmp -s <(sh "$source/docs/ja/make-page.sh" <(page_text "$source/docs/ja/$p.1") -) <(gzip -dc "$ja") \
        || fail "Japanese page of $p differs from docs/ja/ with its break points"
    # The Japanese pages are UTF-8 and really hold Japanese text.
    gzip -dc "$ja" | iconv -f UTF-8 -t UTF-8 > /dev/null 2>&1 || fail "Japanese page of $p is not valid UTF-8"
    grep -qx '.SH 名前' "$source/docs/ja/$p.1" || fail "Japanese page of $p has no 名前 section"
    gzip -dc "$ja" | grep -qF '\:' || fail "Japanese page of $p was installed without its break points"
    # No name or time stamp inside: the same page always gives the same bytes.
    [ "$(od -An -tx1 -j4 -N4 "$en" | tr -d ' ')" = 00000000 ] || fail "English page of $p has a time stamp in its gzip header"
done
# The format's page, section 5, as the programs' pages.
en=$dest/usr/share/man/man5/kalvio.5.gz ja=$dest/usr/share/man/ja/man5/kalvio.5.gz
cmp -s <(page_text "$source/docs/kalvio.5") <(gzip -dc "$en") || fail "English page kalvio.5 differs from docs/"
cmp -s <(sh "$source/docs/ja/make-page.sh" <(page_text "$source/docs/ja/kalvio.5") -) <(gzip -dc "$ja") \
    || fail "Japanese page kalvio.5 differs from docs/ja/ with its break points"
for f in KALVIO.DAT KALVIO.SJIS.DAT; do
    cmp -s "$source/examples/$f" "$dest/usr/share/doc/kalvio/$f" || fail "sample schedule $f differs"
done
cmp -s "$source/README.md" "$dest/usr/share/doc/kalvio/README.md" || fail "README differs"
cmp -s "$source/LICENSE" "$dest/usr/share/doc/kalvio/LICENSE" || fail "LICENSE differs"
if [[ " ${programs[*]} " == *" kvnotify "* ]]; then
    cmp -s "$source/kvnotify/kvnotify.service" "$dest/usr/lib/systemd/user/kvnotify.service" || fail "kvnotify.service differs"
    check_notifier_run "$dest/usr/bin/kvnotify" "$dest/usr/share/doc/kalvio/KALVIO.DAT"
fi

check_sample_run "$dest/usr/bin/kalvio" "$dest/usr/share/doc/kalvio/KALVIO.DAT"
if [[ " ${programs[*]} " == *" kvical "* ]]; then
    check_calendar_run "$dest/usr/bin/kvical" "$dest/usr/share/doc/kalvio/KALVIO.DAT"
fi
if [[ " ${programs[*]} " == *" kvcheck "* ]]; then
    check_checker_run "$dest/usr/bin/kvcheck" "$dest/usr/share/doc/kalvio/KALVIO.DAT"
fi

# Without a file argument, and with neither XDG_DATA_HOME nor HOME to find the user's
# data folder by, the installed kalvio looks for KALVIO.DAT beside itself; there is
# none there, so it names that path and ends with 1.
out=$(cd / && setsid -w "$test_env" LC_ALL=C.UTF-8 TZ=JST-9 "$dest/usr/bin/kalvio" -c < /dev/null 2>&1)
status=$?
[ "$status" = 1 ] || fail "kalvio without a data file ended with status $status, not 1"
printf '%s\n' "$out" | grep -qxF "$dest/usr/bin/KALVIO.DAT が開けないよぉ。（ファイルがありません）" \
    || fail "kalvio without a data file did not name $dest/usr/bin/KALVIO.DAT: $out"

[ "$failed" = 0 ] && echo "installed tree is complete (${#expected[@]} files)"
exit $failed
