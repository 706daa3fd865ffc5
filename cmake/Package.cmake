# The Debian package, built with `cpack -G DEB` in the build folder (scripts/package
# does it all). It holds what the install rules put under /usr, with the licence as
# Debian's copyright file and a Debian changelog in place of LICENSE.

# The maintainer: -DKALVIO_MAINTAINER="Name <address>", else whoever builds the
# package when Debian's own tools know them (DEBEMAIL or EMAIL, with DEBFULLNAME or
# NAME, as dch reads them), else the project itself.
function(kalvio_default_maintainer result)
  set(name "$ENV{DEBFULLNAME}")
  if(name STREQUAL "")
    set(name "$ENV{NAME}")
  endif()
  set(mail "$ENV{DEBEMAIL}")
  if(mail STREQUAL "")
    set(mail "$ENV{EMAIL}")
  endif()
  if(mail MATCHES "^.+ <.+>$")  # the name given with the address
    set(${result} "${mail}" PARENT_SCOPE)
  elseif(NOT mail STREQUAL "" AND NOT name STREQUAL "")
    set(${result} "${name} <${mail}>" PARENT_SCOPE)
  else()
    set(${result} "The Kalvio developers <kalvio@example.org>" PARENT_SCOPE)
  endif()
endfunction()
kalvio_default_maintainer(default_maintainer)
set(KALVIO_MAINTAINER "${default_maintainer}" CACHE STRING "Maintainer field of the Debian package (Name <address>)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KALVIO_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal schedule board for text terminals")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# What the package holds: every install rule but the plain LICENSE, and the Debian
# files, which a plain `cmake --install` leaves out.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")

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
schedule says, and stable identities make a new import update the events.
.
kvcheck reads the schedule with the viewer's own rules and names, in the
FILE:LINE form that editors jump from, every line that is never shown
and why, and the lines shown but probably not as meant or that kvmerge
would drop.")

# /usr/share/doc/kalvio/copyright in Debian's machine-readable format, made from
# LICENSE: its copyright line, and its text as the Expat licence's paragraph.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(Permission is hereby granted[^\n]*\n.*)$")
  message(FATAL_ERROR "LICENSE is not the MIT licence with one copyright line")
endif()
set(KALVIO_COPYRIGHT ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" text)
string(REPLACE "\n\n" "\n.\n" text "${text}")
string(REPLACE "\n" "\n " text "${text}")
set(KALVIO_LICENSE_TEXT " ${text}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)

# changelog.Debian.gz: one entry for this version, dated now (or SOURCE_DATE_EPOCH),
# compressed as the pages are.
string(TIMESTAMP KALVIO_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(REPLACE ";" ", " KALVIO_INSTALLED_PROGRAMS_TEXT "${KALVIO_INSTALLED_PROGRAMS}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
  COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${PROJECT_BINARY_DIR}/debian/changelog
          ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
  COMMENT "Debian changelog"
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
  DESTINATION ${KALVIO_DOC_DIR} COMPONENT debian EXCLUDE_FROM_ALL)

include(CPack)
