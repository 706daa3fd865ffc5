# The Debian package, built with `cpack -G DEB` in the build folder (scripts/package
# does it all). It holds what the install rules put under /usr.
set(KALVIO_MAINTAINER "Kalvio developers <kalvio@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KALVIO_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal schedule board for text terminals")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KALVIO_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: worked out by dpkg-shlibdeps from the libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description; the synopsis above is its first line in the control file.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "kalvio lists yesterday, today, tomorrow and further days from a
plain-text schedule file in Shift-JIS or UTF-8: dated and recurring entries
under label groups, weekly TV programmes marked on air, ended or starting
soon, and Japanese national holidays, in colour and through a built-in
pager. Its output follows the locale: UTF-8 in a UTF-8 terminal.
.
kvmerge merges an addition file into the schedule label by label, sorts and
de-duplicates the entries, applies deletion lines, or writes the difference
of two schedule files; the schedule is replaced safely, never left half
written.
.
kvical writes the schedule as an iCalendar (RFC 5545) file, for phones and
desktop calendars to import or subscribe to: every entry recurs as the
schedule says, and stable identities make a new import update the events.")

include(CPack)
