#!/usr/bin/env bash
# Builds the Debian package of this build with cpack into a scratch folder and checks
# its metadata and contents with dpkg-deb, that apt could install it on this system,
# and that installed by dpkg (into a scratch root) its kalvio lists the packaged
# sample schedule.
# Usage: debian_package.sh BUILD-DIR PROJECT-VERSION WITH-KVMERGE(0|1) [WITH-KVICAL(0|1)]
set -u
build=$1 version=$2 with_kvmerge=$3 with_kvical=${4:-0}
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
[ "$with_kvical" = 1 ] && libs+=(libical3)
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

# Contents: exactly the installed tree under /usr (directories aside).
programs=(kalvio)
[ "$with_kvmerge" = 1 ] && programs+=(kvmerge)
[ "$with_kvical" = 1 ] && programs+=(kvical)
expected=(./usr/share/doc/kalvio/KALVIO.DAT ./usr/share/doc/kalvio/README.md)
for p in "${programs[@]}"; do
    expected+=("./usr/bin/$p" "./usr/share/man/man1/$p.1.gz" "./usr/share/man/ja/man1/$p.1.gz")
done
dpkg-deb --contents "$deb" > "$work/contents" || fail "dpkg-deb --contents failed"
diff <(printf '%s\n' "${expected[@]}" | sort) \
     <(awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sort) \
    || fail "package contents differ from the expected list (expected <, got >)"
awk '$1 !~ /^d/ && $2 != "root/root" { print "FAIL: not owned by root: " $0; bad=1 } END { exit bad }' \
    "$work/contents" || failed=1
grep -E ' \./usr/bin/kalvio$' "$work/contents" | grep -q '^-rwxr-xr-x' || fail "usr/bin/kalvio is not mode 755"

# apt would install it here: every dependency is met by this system (a simulation,
# which changes nothing).
sim=$(apt-get --simulate -o Debug::NoLocking=1 install "$deb" 2>&1)
printf '%s\n' "$sim" | grep -q "^Inst kalvio (${version}-1 " || { fail "apt-get --simulate install would not install it:"; printf '%s\n' "$sim" | tail -n 5; }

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
[ "$with_kvical" = 1 ] && check_calendar_run "$root/usr/bin/kvical" "$root/usr/share/doc/kalvio/KALVIO.DAT"
dpkg --root="$root" --log=/dev/null -r kalvio > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r failed"; }
left=$(find "$root" -type f -not -path "$root/var/lib/dpkg/*")
[ -z "$left" ] || fail "files left after dpkg -r: $left"

[ "$failed" = 0 ] && { echo "$(basename "$deb"): $(field Depends)"; }
exit $failed
