#!/usr/bin/env bash
# Every manual page, English and Japanese, passes `mandoc -T lint` with no message of
# warning level or above: the sources with their versions filled in and the Japanese
# pages as installed (with their break points).
# Each page's title line names the project's version, which the source leaves to the
# build (@KALVIO_VERSION@).
# Usage: man_lint.sh DOCS-DIR BUILT-DOCS-DIR PROJECT-VERSION
set -u
docs=$1 built=$2 version=$3
. "$(dirname "$0")/lib.sh"
failed=0
pages=("$built"/*.[15] "$built"/ja/source/*.[15] "$built"/ja/*.[15])
for page in "$docs"/*.[15] "$docs"/ja/*.[15]; do
    grep -q '^\.TH [A-Z]* [15] [0-9-]* "Kalvio @KALVIO_VERSION@" ' "$page" \
        || fail "$page: .TH does not leave the version to the build (@KALVIO_VERSION@)"
done
for want in kalvio.1 kvmerge.1 kvical.1 kvcheck.1 kvnotify.1 kalvio.5 ja/kalvio.1 ja/kvmerge.1 ja/kvical.1 ja/kvcheck.1 ja/kvnotify.1 ja/kalvio.5; do
    [ -f "$docs/$want" ] || fail "docs/$want is missing"
done
for want in kalvio.1 kalvio.5 ja/kalvio.1 ja/kalvio.5 ja/source/kalvio.1; do
    [ -f "$built/$want" ] || fail "$built/$want was not made"
done
for page in "${pages[@]}"; do
    [ -f "$page" ] || continue
    section=${page##*.}
    grep -q "^\.TH [A-Z]* $section [0-9-]* \"Kalvio $version\" " "$page" || fail "$page: .TH does not name section $section and Kalvio $version"
    out=$(mandoc -T lint -W warning "$page" 2>&1)
    status=$?
    if [ -n "$out" ] || [ "$status" != 0 ]; then
        fail "mandoc -T lint on $page (status $status):"
        printf '%s\n' "$out"
    fi
done
[ "$failed" = 0 ] && echo "${#pages[@]} pages lint clean"
exit $failed
