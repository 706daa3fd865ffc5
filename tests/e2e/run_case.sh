#!/usr/bin/env bash
# Runs one whole-program case folder and compares what the program did with what
# the folder expects. A case folder holds:
#   args        one argument per line (an empty file: no arguments)
#   program     optional: kalvio (default), kvmerge or kvcheck
#   moment      optional: the local time at which the clock stands, "YYYY-MM-DD hh:mm:ss"
#   env         optional: NAME=VALUE lines added to LC_ALL=C TZ=JST-9 (standard output
#               is a file, so a case that shows colours says CLICOLOR_FORCE=1)
#   stdin       optional: bytes for standard input (else it is empty)
#   files/      the files the run starts with, copied into a scratch working folder
#   expected    the exact bytes of standard output
#   stderr      optional: the exact bytes of standard error (else it must stay empty)
#   status      optional: the exit status (default 0)
#   after/      optional: the files the working folder must hold afterwards, and no others
# In expected output, @KALVIO_VERSION@ and @KVMERGE_VERSION@ stand for the versions the
# build was configured with (KALVIO_VERSION and KVMERGE_VERSION in the environment).
# A file whose name ends in .u8 (in files/, after/, expected.u8 or stderr.u8) is kept in UTF-8
# for reading and converted to CP932 before use, the suffix dropped.
set -u
case_dir=$(cd "$1" && pwd)
# `env -i` for running the program, with the suite's day when KALVIO_TEST_TODAY is set.
test_env=$(cd "$(dirname "$0")/../util" && pwd)/test_env
work=$(mktemp -d "${TMPDIR:-/tmp}/kalvio-e2e-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/run" "$work/expect"

materialize() {  # source-folder target-folder
    local src=$1 dst=$2 f name
    [ -d "$src" ] || return 0
    for f in "$src"/* "$src"/.[!.]*; do
        [ -e "$f" ] || continue
        name=$(basename "$f")
        case $name in
            *.u8) iconv -f UTF-8 -t CP932 "$f" > "$dst/${name%.u8}" || exit 3 ;;
            *) cp -p "$f" "$dst/$name" ;;
        esac
    done
}

materialize "$case_dir/files" "$work/run"
if [ -f "$case_dir/expected.u8" ]; then
    iconv -f UTF-8 -t CP932 "$case_dir/expected.u8" > "$work/expected" || exit 3
else
    cp "$case_dir/expected" "$work/expected"
fi
for name in KALVIO_VERSION KVMERGE_VERSION; do
    [ -n "${!name:-}" ] || { echo "$name is not set"; exit 3; }
    LC_ALL=C sed -i "s/@$name@/${!name}/g" "$work/expected"
done
if [ -f "$case_dir/stderr.u8" ]; then
    iconv -f UTF-8 -t CP932 "$case_dir/stderr.u8" > "$work/expected-stderr" || exit 3
elif [ -f "$case_dir/stderr" ]; then
    cp "$case_dir/stderr" "$work/expected-stderr"
else
    : > "$work/expected-stderr"
fi

program=kalvio
[ -f "$case_dir/program" ] && program=$(tr -d ' \n' < "$case_dir/program")
case $program in
    kalvio) bin=${KALVIO_BIN:?KALVIO_BIN is not set} ;;
    kvmerge) bin=${KVMERGE_BIN:?KVMERGE_BIN is not set} ;;
    kvcheck) bin=${KVCHECK_BIN:?KVCHECK_BIN is not set} ;;
    *) echo "unknown program $program"; exit 3 ;;
esac

args=()
while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$case_dir/args"

envs=(LC_ALL=C TZ=JST-9 PATH=/usr/bin:/bin)
for name in ASAN_OPTIONS UBSAN_OPTIONS; do  # a sanitizer build's settings
    [ -n "${!name:-}" ] && envs+=("$name=${!name}")
done
if [ -f "$case_dir/env" ]; then
    while IFS= read -r line || [ -n "$line" ]; do [ -n "$line" ] && envs+=("$line"); done < "$case_dir/env"
fi
if [ -f "$case_dir/moment" ]; then
    lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
    [ -n "$lib" ] || { echo "libfaketime is missing (Debian package faketime)"; exit 3; }
    envs+=("LD_PRELOAD=$lib" "FAKETIME=$(head -n 1 "$case_dir/moment")" FAKETIME_DONT_FAKE_MONOTONIC=1)
fi

stdin_file=/dev/null
[ -f "$case_dir/stdin" ] && stdin_file="$case_dir/stdin"
(cd "$work/run" && exec setsid -w "$test_env" "${envs[@]}" "$bin" "${args[@]}") \
    < "$stdin_file" > "$work/stdout" 2> "$work/stderr"
status=$?

want_status=0
[ -f "$case_dir/status" ] && want_status=$(tr -d ' \n' < "$case_dir/status")
failed=0
if ! cmp -s "$work/expected" "$work/stdout"; then
    echo "standard output differs from expected (expected, then got, as hex):"
    diff <(od -An -tx1 -v "$work/expected" | tr -s ' ' '\n') \
         <(od -An -tx1 -v "$work/stdout" | tr -s ' ' '\n') | head -n 20
    echo "--- got (as text):"; head -c 2000 "$work/stdout" | iconv -f CP932 -t UTF-8 -c
    failed=1
fi
if ! cmp -s "$work/expected-stderr" "$work/stderr"; then
    echo "standard error differs from expected; got (as text):"
    head -c 2000 "$work/stderr" | iconv -f CP932 -t UTF-8 -c
    failed=1
fi
if [ "$status" != "$want_status" ]; then
    echo "exit status $status, expected $want_status"; cat "$work/stderr"; failed=1
fi
if [ -d "$case_dir/after" ]; then
    materialize "$case_dir/after" "$work/expect"
    if ! diff -r "$work/expect" "$work/run" > "$work/files.diff"; then
        echo "files after the run differ:"; head -n 20 "$work/files.diff"; failed=1
    fi
fi
exit $failed
