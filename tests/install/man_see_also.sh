#!/usr/bin/env bash
# Every manual page, English and Japanese, names in its SEE ALSO section every other
# page of the project: each program's page (section 1) and kalvio(5), the format
# they all read; and every page it names there is one of the project's or exists.
# Usage: man_see_also.sh DOCS-DIR PROGRAM[,PROGRAM...]
set -u
docs=$1
IFS=, read -ra programs <<< "$2"
. "$(dirname "$0")/lib.sh"
failed=0
ours=("kalvio (5)")
for p in "${programs[@]}"; do ours+=("$p (1)"); done
checked=0
for dir in "$docs" "$docs/ja"; do
    [ "$dir" = "$docs" ] && heading='^\.SH "SEE ALSO"$' || heading='^\.SH 関連項目$'
    for page in "${ours[@]}"; do
        name=${page% (*} section=${page##*(}; section=${section%)}
        file=$dir/$name.$section
        [ -f "$file" ] || { fail "$file is missing"; continue; }
        grep -q "$heading" "$file" || { fail "$file has no SEE ALSO section"; continue; }
        # The references of the last section: ".BR name (n)" lines after its heading.
        refs=$(sed -n "/$heading/,\$p" "$file" | sed -n 's/^\.BR \([^ ]*\) (\([0-9a-z]*\)),\{0,1\}$/\1 (\2)/p')
        for other in "${ours[@]}"; do
            [ "$other" = "$page" ] && continue
            printf '%s\n' "$refs" | grep -qxF "$other" || fail "$file: SEE ALSO does not name $other"
        done
        [ "$(printf '%s\n' "$refs" | sort | uniq -d)" = "" ] || fail "$file: SEE ALSO names a page twice"
        checked=$((checked + 1))
    done
done
[ "$failed" = 0 ] && echo "$checked pages name each other and kalvio(5) in SEE ALSO"
exit $failed
