#!/usr/bin/env bash
# Every option that a program's own usage screen lists is described in its manual
# pages, English and Japanese, in bold (`.B \-x`, .BI, .BR) in their OPTIONS sections.
# Usage: man_options.sh DOCS-DIR KALVIO [KVMERGE]
set -u
docs=$1 kalvio=$2 kvmerge=${3:-}
. "$(dirname "$0")/lib.sh"
failed=0

usage_options() {  # PROGRAM: the options that its usage screen names, one a line
    (cd / && setsid -w env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 "$1" -h < /dev/null 2>&1) \
        | grep -oE '(^|[[:space:]])-[a-z?]+' | tr -d ' \t' | sort -u
}
page_options() {  # PAGE: the options named in bold (.B, .BI, .BR) in its OPTIONS section
    awk '/^\.SH / { in_options = ($2 == "OPTIONS" || $2 == "オプション") }
         in_options && /^\.B[IR]? / { for (i = 2; i <= NF; i++) if ($i ~ /^"?\\-/) { sub(/^"/, "", $i); print substr($i, 2) } }' "$1" \
        | sort -u
}

check() {  # NAME PROGRAM
    local name=$1 program=$2 options page missing
    options=$(usage_options "$program")
    [ -n "$options" ] || { fail "$name -h lists no options"; return; }
    for page in "$docs/$name.1" "$docs/ja/$name.1"; do
        missing=$(comm -23 <(printf '%s\n' "$options") <(page_options "$page"))
        [ -z "$missing" ] || fail "$page does not describe:" $missing
    done
    echo "$name: $(printf '%s ' $options)described in both pages"
}

check kalvio "$kalvio"
[ -n "$kvmerge" ] && check kvmerge "$kvmerge"
exit $failed
