# Where `cmake --install` puts things: the programs in bin/, their manual pages in
# share/man/man1 (English) and share/man/ja/man1 (Japanese, UTF-8), the page of the
# schedule file's format in share/man/man5 and share/man/ja/man5, all gzipped, the
# two sample schedules (UTF-8, and Shift-JIS with CR LF), README and LICENSE in
# share/doc/kalvio/, and kvnotify's systemd user unit in lib/systemd/user.
# KALVIO_DOC_DIR is set at the top level: the programs name the sample installed there.

# Every program of the project, each with docs/NAME.1 and docs/ja/NAME.1; one that
# this build has no target for is left out. KALVIO_INSTALLED_PROGRAMS holds those
# installed, for the tests and the package.
set(KALVIO_PROGRAMS kalvio kvmerge kvical kvcheck kvnotify)


# Pages are installed compressed (gzip -9n: no name or time inside, so the same
# page gives the same bytes), as man(1) reads them and Debian installs them.
# The Japanese pages are written as plain text lines; groff breaks lines only at
# spaces, so their installed form gets a break point after each Japanese character
# and sentences joined without a blank (docs/ja/make-page.sh). Both are made in the
# build folder.
set(KALVIO_PAGES)
# The pages name the versions as @KALVIO_VERSION@ and @KVMERGE_VERSION@, filled in
# here from cmake/Version.cmake.
function(kalvio_pages target section)
  set(page ${target}.${section})
  set(en_source ${PROJECT_BINARY_DIR}/docs/${page})
  set(ja_source ${PROJECT_BINARY_DIR}/docs/ja/source/${page})
  configure_file(${PROJECT_SOURCE_DIR}/docs/${page} ${en_source} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/docs/ja/${page} ${ja_source} @ONLY)
  set(ja_page ${PROJECT_BINARY_DIR}/docs/ja/${page})
  set(en_gz ${PROJECT_BINARY_DIR}/docs/man${section}/${page}.gz)
  set(ja_gz ${PROJECT_BINARY_DIR}/docs/ja/man${section}/${page}.gz)
  set(gzip_to sh -c "gzip -9nc \"$1\" > \"$2\"" sh)
  add_custom_command(OUTPUT ${en_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/docs/man${section}
    COMMAND ${gzip_to} ${en_source} ${en_gz}
    DEPENDS ${en_source}
    COMMENT "Manual page ${page}"
    VERBATIM)
  add_custom_command(OUTPUT ${ja_page} ${ja_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/docs/ja/man${section}
    COMMAND sh ${PROJECT_SOURCE_DIR}/docs/ja/make-page.sh ${ja_source} ${ja_page}
    COMMAND ${gzip_to} ${ja_page} ${ja_gz}
    DEPENDS ${ja_source} ${PROJECT_SOURCE_DIR}/docs/ja/make-page.sh
            ${PROJECT_SOURCE_DIR}/docs/ja/breaks.sed ${PROJECT_SOURCE_DIR}/docs/ja/joins.awk
    COMMENT "Japanese manual page ${page}"
    VERBATIM)
  install(FILES ${en_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  install(FILES ${ja_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man${section})
  set(KALVIO_PAGES ${KALVIO_PAGES} ${en_gz} ${ja_gz} PARENT_SCOPE)
endfunction()

set(KALVIO_INSTALLED_PROGRAMS)
foreach(program ${KALVIO_PROGRAMS})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    kalvio_pages(${program} 1)
    list(APPEND KALVIO_INSTALLED_PROGRAMS ${program})
  endif()
endforeach()
# The schedule file's format, which every program's page refers to.
kalvio_pages(kalvio 5)
add_custom_target(manpages ALL DEPENDS ${KALVIO_PAGES})

# kvnotify's systemd user unit, where systemd looks for the units of packages. Its
# ExecStart names the program alone, which systemd finds in /usr/bin or
# /usr/local/bin whichever the prefix.
if(TARGET kvnotify)
  install(FILES ${PROJECT_SOURCE_DIR}/kvnotify/kvnotify.service DESTINATION lib/systemd/user)
endif()

install(FILES
  ${PROJECT_SOURCE_DIR}/examples/KALVIO.DAT
  ${PROJECT_SOURCE_DIR}/examples/KALVIO.SJIS.DAT
  ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${KALVIO_DOC_DIR})
# The Debian package carries the licence in its copyright file instead.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${KALVIO_DOC_DIR} COMPONENT license)
