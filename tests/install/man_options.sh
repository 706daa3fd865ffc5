#!/usr/bin/env bash
# Every option that a program's own usage screen lists is described in its manual
# pages, English and Japanese, in bold (`.B \-x`, .BI, .BR) in their OPTIONS sections;
# and every environment variable it reads is an entry of their ENVIRONMENT sections.
# Usage: man_options.sh DOCS-DIR KALVIO [KVMERGE [KVICAL]] [--kvcheck=KVCHECK] [--kvnotify=KVNOTIFY]
set -u
kvcheck= kvnotify= positional=()
for arg in "$@"; do
    case $arg in
        --kvcheck=*) kvcheck=${arg#--kvcheck=} ;;
        --kvnotify=*) kvnotify=${arg#--kvnotify=} ;;
        *) positional+=("$arg") ;;
    esac
done
set -- "${positional[@]}"
docs=$1 kalvio=$2 kvmerge=${3:-} kvical=${4:-}
. "$(dirname "$0")/lib.sh"
failed=0

usage_options() {  # PROGRAM: the options that its usage screen names, one a line
    (cd / && setsid -w "$test_env" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 "$1" -h < /dev/null 2>&1) \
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

page_variables() {  # PAGE: the variables that its ENVIRONMENT section describes
    awk '/^\.SH / { in_env = ($2 == "ENVIRONMENT" || $2 == "環境変数") }
         in_env && /^\.B[IR]? [A-Z]/ { for (i = 2; i <= NF; i++) if ($i ~ /^[A-Z][A-Z_.]+$/) print $i }' "$1" \
        | sort -u
}
check_variables() {  # NAME VARIABLE...
    local name=$1 page missing; shift
    for page in "$docs/$name.1" "$docs/ja/$name.1"; do
        missing=$(comm -23 <(printf '%s\n' "$@" | sort -u) <(page_variables "$page"))
        [ -z "$missing" ] || fail "$page does not describe the variables:" $missing
    done
}

check kalvio "$kalvio"
check_variables kalvio KVONAIR KVEND KVSOON KVUSER USER AUTHOR XGE.USER KVCALENDAR NO_COLOR CLICOLOR_FORCE TZ LC_ALL LC_CTYPE LANG XDG_DATA_HOME HOME
if [ -n "$kvmerge" ]; then
    check kvmerge "$kvmerge"
    check_variables kvmerge TEMP TMP TMPDIR LC_ALL LC_CTYPE LANG XDG_DATA_HOME HOME
fi
if [ -n "$kvical" ]; then
    check kvical "$kvical"
    check_variables kvical XDG_DATA_HOME HOME TZ LC_ALL LC_CTYPE LANG
fi
if [ -n "$kvcheck" ]; then
    check kvcheck "$kvcheck"
    check_variables kvcheck XDG_DATA_HOME HOME LC_ALL LC_CTYPE LANG
fi
if [ -n "$kvnotify" ]; then
    check kvnotify "$kvnotify"
    check_variables kvnotify PATH XDG_DATA_HOME HOME TZ LC_ALL LC_CTYPE LANG
fi
exit $failed
