#!/usr/bin/env bash
# Builds the Debian package of this build with cpack into a scratch folder and checks
# its metadata, contents, copyright file and changelog with dpkg-deb, that lintian
# finds no error in it (and no warning that docs/HACKING.md does not explain), that apt could
# install it on this system, and that installed by dpkg (into a scratch root) its
# kalvio finds a schedule where a user keeps it: in the user's data folder, after
# README's copy command, unless a KALVIO.DAT lies beside the program.
# Usage: debian_package.sh BUILD-DIR PROJECT-VERSION PROGRAM[,PROGRAM...] SOURCE-DIR
set -u
build=$1 version=$2 source=$4
IFS=, read -ra programs <<< "$3"
. "$(dirname "$0")/lib.sh"
failed=0
work=$(scratch_dir)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; echo "FAIL: cpack failed"; exit 1; }
debs=("$work"/out/kalvio_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { ls "$work/out"; echo "FAIL: no single kalvio_*.deb"; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "kalvio_${version}-1_${arch}.deb" ] || fail "package file is named $(basename "$deb")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = kalvio ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "${version}-1" ] || fail "Version is '$(field Version)', not ${version}-1"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
field Maintainer | grep -qE '^[^<]+ <[^@>]+@[^>]+>$' || fail "Maintainer '$(field Maintainer)' is no name and address"
# Depends comes from dpkg-shlibdeps: the C runtime library, and the C++ one when the
# programs load it (a build may link it in), with versions.
depends=$(field Depends)
libs=(libc6)
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/kalvio > "$work/kalvio.bin" 2>/dev/null
objdump -p "$work/kalvio.bin" 2>/dev/null | grep -q 'NEEDED *libstdc++' && libs+=(libstdc++6)
[[ " ${programs[*]} " == *" kvical "* ]] && libs+=(libical3)
for lib in "${libs[@]}"; do
    printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//' | grep -q "^$lib (>= [^)]*)$" \
        || fail "Depends '$depends' lacks $lib with a version"
done
description=$(field Description)
printf '%s\n' "$description" | head -n 1 | grep -q 'schedule board' || fail "Description synopsis: $(printf '%s' "$description" | head -n 1)"
[ "$(printf '%s\n' "$description" | wc -l)" -gt 3 ] || fail "Description has no long text"
[ "$(printf '%s\n' "$description" | grep -c 'schedule board')" = 1 ] || fail "Description repeats its synopsis"
dpkg-deb --info "$deb" > "$work/info" || fail "dpkg-deb --info failed"
grep -q 'Installed-Size:' "$work/info" || fail "no Installed-Size in dpkg-deb --info"

# Contents: exactly the installed tree under /usr (directories aside), with Debian's
# copyright file and changelog in place of LICENSE.
doc=./usr/share/doc/kalvio
expected=($doc/KALVIO.DAT $doc/KALVIO.SJIS.DAT $doc/README.md $doc/copyright $doc/changelog.Debian.gz
          ./usr/share/man/man5/kalvio.5.gz ./usr/share/man/ja/man5/kalvio.5.gz)
for p in "${programs[@]}"; do
    expected+=("./usr/bin/$p" "./usr/share/man/man1/$p.1.gz" "./usr/share/man/ja/man1/$p.1.gz")
done
[[ " ${programs[*]} " == *" kvnotify "* ]] && expected+=(./usr/lib/systemd/user/kvnotify.service)
dpkg-deb --contents "$deb" > "$work/contents" || fail "dpkg-deb --contents failed"
diff <(printf '%s\n' "${expected[@]}" | sort) \
     <(awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sort) \
    || fail "package contents differ from the expected list (expected <, got >)"
awk '$1 !~ /^d/ && $2 != "root/root" { print "FAIL: not owned by root: " $0; bad=1 } END { exit bad }' \
    "$work/contents" || failed=1
grep -E ' \./usr/bin/kalvio$' "$work/contents" | grep -q '^-rwxr-xr-x' || fail "usr/bin/kalvio is not mode 755"

# The copyright file: Debian's machine-readable format, the copyright line and the
# licence text of LICENSE, word for word.
mkdir "$work/files"
dpkg-deb -x "$deb" "$work/files"
copyright=$work/files/$doc/copyright
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
    || fail "copyright does not name the machine-readable format: $(head -n 1 "$copyright")"
holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
grep -qxF "Copyright: $holder" "$copyright" || fail "copyright does not hold 'Copyright: $holder'"
grep -qx 'Files: \*' "$copyright" || fail "copyright has no 'Files: *' paragraph"
cmp -s <(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE") \
       <(sed -n '/^License: Expat$/,/^[^ ]/{/^ /p}' "$copyright" | sed 's/^ //; s/^\.$//') \
    || fail "the Expat licence text of copyright differs from LICENSE"
# The changelog: gzipped without a time stamp, one entry for this version by the
# package's maintainer.
changelog=$work/files/$doc/changelog.Debian.gz
[ "$(od -An -tx1 -j4 -N4 "$changelog" | tr -d ' ')" = 00000000 ] || fail "changelog.Debian.gz has a time stamp in its gzip header"
gzip -dc "$changelog" > "$work/changelog" || fail "changelog.Debian.gz is no gzip file"
parsed() { dpkg-parsechangelog -l "$work/changelog" -S "$1" 2>/dev/null; }
[ "$(parsed Version)" = "${version}-1" ] || fail "changelog's version is '$(parsed Version)', not ${version}-1"
[ "$(parsed Source)" = kalvio ] || fail "changelog's source is '$(parsed Source)'"
[ "$(parsed Maintainer)" = "$(field Maintainer)" ] || fail "changelog's maintainer '$(parsed Maintainer)' is not the package's"
[ "$(field Priority)" = optional ] || fail "Priority is '$(field Priority)'"

# lintian: no error; every warning that remains is one that docs/HACKING.md lists.
if command -v lintian > /dev/null; then
    lintian --no-tag-display-limit "$deb" > "$work/lintian" 2> /dev/null
    grep '^E: ' "$work/lintian" && fail "lintian reports errors"
    for tag in $(sed -n 's/^W: [^:]*: \([^ ]*\).*/\1/p' "$work/lintian" | sort -u); do
        grep -qF "\`$tag\`" "$source/docs/HACKING.md" || fail "lintian warns $tag, which docs/HACKING.md does not explain"
    done
else
    fail "lintian is missing (scripts/setup installs it)"
fi

# apt would install it here: every dependency is met by this system (a simulation,
# which changes nothing). It is asked of this system's package state with any kalvio
# package taken out of it, so an installed one (README's own install step) neither
# hides the install nor turns it into an upgrade.
awk -v RS= -v ORS='\n\n' '!/^Package: kalvio\n/' /var/lib/dpkg/status > "$work/status"
sim=$(apt-get --simulate -o Debug::NoLocking=1 -o Dir::State::status="$work/status" install "$deb" 2>&1)
printf '%s\n' "$sim" | grep -q "^Inst kalvio (${version}-1 " || { fail "apt-get --simulate install would not install it:"; printf '%s\n' "$sim" | tail -n 5; }
printf '%s\n' "$sim" | grep '^Inst ' | grep -v '^Inst kalvio ' && fail "apt-get would install other packages with it"

# A real dpkg install into a scratch root with its own package database (the
# libraries live outside it, hence --force-depends): the package's kalvio then lists
# its sample schedule, and removing the package takes every file away again.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --log=/dev/null --force-depends -i "$deb" > "$work/dpkg.log" 2>&1 \
    || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${Status} ${Version}' kalvio)" = "install ok installed ${version}-1" ] \
    || fail "dpkg does not list kalvio ${version}-1 as installed"
file "$root/usr/bin/kalvio" | grep -q 'not stripped' && fail "usr/bin/kalvio is not stripped"
check_sample_run "$root/usr/bin/kalvio" "$root/usr/share/doc/kalvio/KALVIO.DAT"
if [[ " ${programs[*]} " == *" kvical "* ]]; then
    check_calendar_run "$root/usr/bin/kvical" "$root/usr/share/doc/kalvio/KALVIO.DAT"
fi
if [[ " ${programs[*]} " == *" kvcheck "* ]]; then
    check_checker_run "$root/usr/bin/kvcheck" "$root/usr/share/doc/kalvio/KALVIO.DAT"
fi
if [[ " ${programs[*]} " == *" kvnotify "* ]]; then
    check_notifier_run "$root/usr/bin/kvnotify" "$root/usr/share/doc/kalvio/KALVIO.DAT"
fi

# A user with a home of their own: no schedule yet, so the failure names the place in
# the user's data folder; README's copy command (with the scratch root for /usr and
# the scratch home for ~) puts the sample there, and kalvio lists it.
home=$work/home
mkdir "$home"
as_user() {  # PROGRAM ARG...: run as the user would, output in UTF-8
    (cd / && setsid -w "$test_env" LC_ALL=C.UTF-8 TZ=JST-9 PATH=/usr/bin:/bin HOME="$home" \
        TEMP="$work" "$@" < /dev/null 2>&1)
}
in_home=$home/.local/share/kalvio/KALVIO.DAT
out=$(as_user "$root/usr/bin/kalvio" -c)
status=$?
[ "$status" = 1 ] || fail "kalvio without a schedule ended with status $status"
printf '%s\n' "$out" | grep -qF "$in_home が開けないよぉ。" || fail "kalvio without a schedule did not name $in_home: $out"
copy=$(grep -m 1 '^install -D -m644 /usr/share/doc/kalvio/KALVIO.DAT ~/' "$source/README.md")
[ -n "$copy" ] || fail "README shows no copy command for the sample"
(cd / && HOME=$home sh -c "${copy/ \/usr\// $root/usr/}") || fail "README's copy command failed: $copy"
cmp -s "$root/usr/share/doc/kalvio/KALVIO.DAT" "$in_home" || fail "README's copy command did not put the sample at $in_home"
out=$(as_user "$root/usr/bin/kalvio" -c)
status=$?
[ "$status" = 0 ] || fail "kalvio after the copy ended with status $status: $out"
printf '%s\n' "$out" | grep -q '^くらし' || fail "kalvio after the copy did not list the sample: $out"
if [[ " ${programs[*]} " == *" kvmerge "* ]]; then
    out=$(as_user "$root/usr/bin/kvmerge" -s)
    status=$?
    [ "$status" = 0 ] || fail "kvmerge -s on the user's schedule ended with status $status: $out"
    printf '%s\n' "$out" | grep -qF "データファイル : $in_home" || fail "kvmerge -s did not take $in_home: $out"
fi
if [[ " ${programs[*]} " == *" kvical "* ]]; then
    out=$(as_user "$root/usr/bin/kvical")
    status=$?
    [ "$status" = 0 ] || fail "kvical on the user's schedule ended with status $status: $out"
    printf '%s\n' "$out" | grep -q '^BEGIN:VEVENT' || fail "kvical did not take $in_home: $out"
fi
if [[ " ${programs[*]} " == *" kvcheck "* ]]; then
    out=$(as_user "$root/usr/bin/kvcheck")
    status=$?
    [ "$status" = 0 ] && [ -z "$out" ] || fail "kvcheck on the user's schedule ended with status $status: $out"
    out=$(as_user "$root/usr/bin/kvcheck" --help)
    printf '%s\n' "$out" | grep -qF "省略時: $in_home" || fail "kvcheck's usage does not name $in_home: $out"
fi
# A KALVIO.DAT beside the program still wins.
printf '@Zそばの予定\n*日/,x\n*月/,x\n*火/,x\n*水/,x\n*木/,x\n*金/,x\n*土/,x\n' | iconv -f UTF-8 -t CP932 > "$root/usr/bin/KALVIO.DAT"
out=$(as_user "$root/usr/bin/kalvio" -c)
printf '%s\n' "$out" | grep -q '^そばの予定' || fail "kalvio did not read the KALVIO.DAT beside it: $out"
printf '%s\n' "$out" | grep -q '^くらし' && fail "kalvio read the user's schedule over the one beside it"
rm -f "$root/usr/bin/KALVIO.DAT"
dpkg --root="$root" --log=/dev/null -r kalvio > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r failed"; }
left=$(find "$root" -type f -not -path "$root/var/lib/dpkg/*")
[ -z "$left" ] || fail "files left after dpkg -r: $left"

[ "$failed" = 0 ] && { echo "$(basename "$deb"): $(field Depends)"; }
exit $failed
