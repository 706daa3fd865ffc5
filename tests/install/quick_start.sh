#!/usr/bin/env bash
# Follows README's quick start as a new user would: the commands between its
# `quick-start` markers, run by a shell in a scratch home that starts empty, with the
# built programs on PATH, in a UTF-8 locale, on 24 December 2026 at 9:00 (JST). The
# last command's output must be the listing README shows between its
# `quick-start-listing` markers (trailing blanks aside: the listing pads its lines);
# the first merge made the schedule file and its folders (mode 0700), saying so once.
# Usage: quick_start.sh SOURCE-DIR KALVIO KVMERGE
set -u
source=$1 kalvio=$2 kvmerge=$3
. "$(dirname "$0")/lib.sh"
failed=0
work=$(scratch_dir)
trap 'rm -rf "$work"' EXIT
readme=$source/README.md

between() {  # MARKER: the lines of the fenced block between <!-- MARKER --> and <!-- /MARKER -->
    sed -n "/^<!-- $1 -->\$/,/^<!-- \\/$1 -->\$/p" "$readme" | sed '1d;$d' | sed '1{/^```/d};${/^```$/d}'
}
commands=$(between quick-start)
listing=$(between quick-start-listing)
[ -n "$commands" ] || { echo "FAIL: README has no quick-start commands"; exit 1; }
[ -n "$listing" ] || { echo "FAIL: README has no quick-start listing"; exit 1; }

mkdir "$work/bin" "$work/home"
ln -s "$kalvio" "$work/bin/kalvio"
ln -s "$kvmerge" "$work/bin/kvmerge"
faketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
[ -n "$faketime" ] || { echo "FAIL: libfaketime is missing"; exit 1; }
as_user() {  # the rest of the script on standard input
    (cd "$work/home" && env -i HOME="$work/home" PATH="$work/bin:/usr/bin:/bin" LC_ALL=C.UTF-8 TZ=JST-9 \
        TEMP="$work" LD_PRELOAD="$faketime" FAKETIME="@2026-12-24 09:00:00" bash -e)
}
# Every command but the last, then the last alone.
printf '%s\n' "$commands" | sed '$d' | as_user > "$work/before.out" 2> "$work/before.err" \
    || { cat "$work/before.out" "$work/before.err"; fail "the quick start's commands failed"; }
printf '%s\n' "$commands" | tail -n 1 | as_user > "$work/listing" 2> "$work/listing.err" \
    || fail "the quick start's last command failed: $(cat "$work/listing.err")"
diff <(printf '%s\n' "$listing") <(sed 's/ *$//' "$work/listing") \
    || fail "the quick start lists otherwise than README shows (README <, got >)"
[ -s "$work/listing.err" ] && fail "the last command wrote to standard error: $(cat "$work/listing.err")"

data=$work/home/.local/share/kalvio/KALVIO.DAT
[ -f "$data" ] || fail "the quick start made no $data"
for dir in .local .local/share .local/share/kalvio; do
    [ "$(stat -c %a "$work/home/$dir")" = 700 ] || fail "~/$dir has mode $(stat -c %a "$work/home/$dir"), not 700"
done
[ "$(grep -c 'データファイルがまだないので作ります' "$work/before.err")" = 1 ] \
    || fail "kvmerge did not say once that it made the data file: $(cat "$work/before.err")"

[ "$failed" = 0 ] && echo "README's quick start lists what README shows"
exit $failed
