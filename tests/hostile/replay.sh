#!/usr/bin/env bash
# Replays a fuzz target's inputs through a build of its target without libFuzzer:
# the regression inputs of fuzz/regressions/TARGET and the seeds made from the test
# fixtures. Usage: replay.sh REPLAY-BINARY TARGET
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kalvio-replay-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$root/fuzz/make-seeds" "$work/seeds" >/dev/null
inputs=("$work/seeds/$2")
[ -d "$root/fuzz/regressions/$2" ] && inputs+=("$root/fuzz/regressions/$2")
cd "$work"
"$1" "${inputs[@]}" 2>"$work/log" || { cat "$work/log"; exit 1; }
tail -n 1 "$work/log"
