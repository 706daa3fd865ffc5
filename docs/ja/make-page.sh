#!/bin/sh
# Makes the installed form of a Japanese manual page: break points after Japanese
# characters (breaks.sed) and sentences joined without a blank (joins.awk).
# Usage: make-page.sh SOURCE-PAGE OUTPUT-PAGE   (OUTPUT "-": standard output)
set -eu
here=$(dirname "$0")
if [ "$2" = - ]; then
    LC_ALL=C sed -f "$here/breaks.sed" "$1" | LC_ALL=C awk -f "$here/joins.awk"
else
    LC_ALL=C sed -f "$here/breaks.sed" "$1" > "$2.tmp"
    LC_ALL=C awk -f "$here/joins.awk" "$2.tmp" > "$2"
    rm -f "$2.tmp"
fi
