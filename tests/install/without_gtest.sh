#!/usr/bin/env bash
# A machine without GoogleTest (simulated with CMAKE_DISABLE_FIND_PACKAGE_GTest):
# the project configures with one notice that the tests are left out, builds the
# programs and their pages, installs them, and ctest finds no tests. With
# -DBUILD_TESTING=OFF it configures the same way, and the package's maintainer comes
# from -DKALVIO_MAINTAINER, else from Debian's DEBFULLNAME and DEBEMAIL.
# Usage: without_gtest.sh CMAKE SOURCE-DIR CXX-COMPILER PROGRAM[,PROGRAM...]
set -u
cmake=$1 source=$2 cxx=$3
IFS=, read -ra programs <<< "$4"
. "$(dirname "$0")/lib.sh"
failed=0
work=$(scratch_dir)
trap 'rm -rf "$work"' EXIT
ctest=$(dirname "$cmake")/ctest
configure() {  # BUILD-DIR CMAKE-OPTION...: configure in a clean environment, output in BUILD-DIR.log
    local dir=$1; shift
    env -u DEBFULLNAME -u DEBEMAIL -u NAME -u EMAIL "$cmake" -S "$source" -B "$dir" \
        -DCMAKE_CXX_COMPILER="$cxx" "$@" > "$dir.log" 2>&1
}

b=$work/no-gtest
configure "$b" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON || { cat "$b.log"; fail "configure without GoogleTest failed"; exit 1; }
[ "$(grep -c 'tests are left out' "$b.log")" = 1 ] || { cat "$b.log"; fail "configure did not say once that the tests are left out"; }
"$cmake" --build "$b" -j "$(nproc)" > "$b.build.log" 2>&1 || { tail -n 30 "$b.build.log"; fail "build without GoogleTest failed"; exit 1; }
out=$(cd "$b" && "$ctest" 2>&1)
printf '%s\n' "$out" | grep -q 'No tests were found' || fail "ctest found tests: $out"
DESTDIR=$work/dest "$cmake" --install "$b" --prefix /usr > /dev/null 2>&1 || fail "install without GoogleTest failed"
for p in "${programs[@]}"; do
    for f in usr/bin/$p usr/share/man/man1/$p.1.gz usr/share/man/ja/man1/$p.1.gz; do
        [ -f "$work/dest/$f" ] || fail "install without GoogleTest left out $f"
    done
done
for f in usr/share/man/man5/kalvio.5.gz usr/share/man/ja/man5/kalvio.5.gz; do
    [ -f "$work/dest/$f" ] || fail "install without GoogleTest left out $f"
done
for f in KALVIO.DAT KALVIO.SJIS.DAT README.md LICENSE; do
    [ -f "$work/dest/usr/share/doc/kalvio/$f" ] || fail "install without GoogleTest left out usr/share/doc/kalvio/$f"
done

# scripts/sample's configure: kvical not asked for, so nothing is said about it or libical.
b=$work/sample
configure "$b" -DBUILD_TESTING=OFF -DKALVIO_KVICAL=OFF || { cat "$b.log"; fail "configure with KALVIO_KVICAL=OFF failed"; }
grep -qi 'kvical\|libical' "$b.log" && fail "configure without kvical spoke of it: $(grep -i 'kvical\|libical' "$b.log")"
maintainer() { sed -n 's/^set(CPACK_DEBIAN_PACKAGE_MAINTAINER "\(.*\)")$/\1/p' "$1/CPackConfig.cmake"; }
b=$work/off
configure "$b" -DBUILD_TESTING=OFF -DKALVIO_MAINTAINER="Hanako Yamada <hanako@example.org>" \
    || { cat "$b.log"; fail "configure with BUILD_TESTING=OFF failed"; }
[ "$(grep -c 'tests are left out' "$b.log")" = 1 ] || { cat "$b.log"; fail "configure with BUILD_TESTING=OFF did not say once that the tests are left out"; }
[ "$(maintainer "$b")" = "Hanako Yamada <hanako@example.org>" ] || fail "-DKALVIO_MAINTAINER gave '$(maintainer "$b")'"
b=$work/debemail
DEBFULLNAME="Taro Yamada" DEBEMAIL=taro@example.org "$cmake" -S "$source" -B "$b" -DCMAKE_CXX_COMPILER="$cxx" \
    -DBUILD_TESTING=OFF > "$b.log" 2>&1 || { cat "$b.log"; fail "configure with DEBEMAIL failed"; }
[ "$(maintainer "$b")" = "Taro Yamada <taro@example.org>" ] || fail "DEBFULLNAME and DEBEMAIL gave '$(maintainer "$b")'"
b=$work/nobody
configure "$b" -DBUILD_TESTING=OFF || { cat "$b.log"; fail "configure without a maintainer failed"; }
[ "$(maintainer "$b")" = "The Kalvio developers <kalvio@example.org>" ] || fail "the default maintainer is '$(maintainer "$b")'"

[ "$failed" = 0 ] && echo "built and installed without GoogleTest: ${programs[*]}"
exit $failed
