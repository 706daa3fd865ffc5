# Helpers shared by the install tests (sourced).

fail() { echo "FAIL: $*"; failed=1; }

# page_text PAGE: a page of docs/ with its version tokens filled in, as installed
# (KALVIO_VERSION and KVMERGE_VERSION come from ctest).
page_text() {
    sed -e "s/@KALVIO_VERSION@/${KALVIO_VERSION:?}/g" -e "s/@KVMERGE_VERSION@/${KVMERGE_VERSION:?}/g" "$1"
}

# `env -i` for running a program, with the suite's day when KALVIO_TEST_TODAY is set.
test_env=$(cd "$(dirname "${BASH_SOURCE[0]}")/../util" && pwd)/test_env

scratch_dir() {  # prints a fresh directory; removed by the caller's trap
    mktemp -d "${TMPDIR:-/tmp}/kalvio-install-XXXXXX"
}

# The title line that kalvio prints first with -c (no colours) and no user name:
# "==== ", the banner, a blank and 39 "=", to 79 columns.
title_line_utf8() {
    printf '==== ぽこのカルビオ Kalvio Version %s %s' "${KALVIO_VERSION:?KALVIO_VERSION is not set}" "$(printf '=%.0s' $(seq 39))"
}

# check_calendar_run KVICAL SAMPLE: an installed kvical writes the sample schedule
# as a calendar: status 0, a VCALENDAR with events, nothing on standard error.
check_calendar_run() {
    local kvical=$1 sample=$2 out status
    out=$(cd / && setsid -w "$test_env" LC_ALL=C.UTF-8 TZ=JST-9 PATH=/usr/bin:/bin "$kvical" "$sample" < /dev/null 2>&1)
    status=$?
    [ "$status" = 0 ] || fail "$kvical $sample ended with status $status: $(printf '%s' "$out" | head -n 3)"
    [ "$(printf '%s\n' "$out" | head -n 1)" = $'BEGIN:VCALENDAR\r' ] || fail "$kvical wrote no calendar: $(printf '%s' "$out" | head -n 3)"
    [ "$(printf '%s\n' "$out" | grep -c '^BEGIN:VEVENT')" -gt 10 ] || fail "$kvical wrote few events for the sample"
}

# check_sample_run KALVIO SAMPLE: runs an installed kalvio on a schedule the way a
# user would (no terminal, default options), in the C locale and in a UTF-8 one;
# it must end with status 0 after a title line in the locale's encoding.
check_sample_run() {
    local kalvio=$1 sample=$2 out status want
    for locale in C C.UTF-8; do
        out=$(cd / && setsid -w "$test_env" LC_ALL=$locale TZ=JST-9 PATH=/usr/bin:/bin \
              "$kalvio" -c "$sample" < /dev/null 2>&1 | head -n 1; exit "${PIPESTATUS[0]}")
        status=$?
        [ "$status" = 0 ] || fail "$kalvio $sample in locale $locale ended with status $status"
        if [ "$locale" = C ]; then
            want=$(title_line_utf8 | iconv -f UTF-8 -t CP932)
        else
            want=$(title_line_utf8)
        fi
        [ "$out" = "$want" ] || fail "first line in locale $locale is not the title line: $(printf %s "$out" | od -c | head -n 3)"
    done
}

# check_checker_run KVCHECK SAMPLE: an installed kvcheck finds the sample schedule
# clean (status 0, nothing written) in the C locale and in a UTF-8 one, and names a
# line that is never shown (status 1).
check_checker_run() {
    local kvcheck=$1 sample=$2 out status bad
    for locale in C C.UTF-8; do
        out=$(cd / && setsid -w "$test_env" LC_ALL=$locale PATH=/usr/bin:/bin "$kvcheck" "$sample" < /dev/null 2>&1)
        status=$?
        [ "$status" = 0 ] && [ -z "$out" ] || fail "$kvcheck $sample in locale $locale ended with status $status: $out"
    done
    bad=$(printf '13/1,x\n' | (cd / && setsid -w "$test_env" LC_ALL=C.UTF-8 PATH=/usr/bin:/bin "$kvcheck" - 2>&1))
    status=$?
    [ "$status" = 1 ] || fail "$kvcheck on a line that is never shown ended with status $status"
    [ "$bad" = "-:1: エラー: 月が 13 です。この行はどの日にも表示されません" ] || fail "$kvcheck reported: $bad"
}

# check_notifier_run KVNOTIFY SAMPLE: an installed kvnotify reads the sample schedule
# and waits (no reminder is due at the moment it is given), and a termination signal
# ends it with status 0 and nothing written.
check_notifier_run() {
    local kvnotify=$1 sample=$2 out status pid
    out=$(mktemp)
    (cd / && exec setsid -w env -i LC_ALL=C.UTF-8 TZ=JST-9 PATH=/usr/bin:/bin "$kvnotify" "$sample" < /dev/null > "$out" 2>&1) &
    pid=$!
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "$kvnotify $sample ended by itself: $(cat "$out")"
    kill -TERM "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    [ "$status" = 0 ] || fail "$kvnotify ended with status $status after SIGTERM: $(cat "$out")"
    rm -f "$out"
}
