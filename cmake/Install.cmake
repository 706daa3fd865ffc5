# Where `cmake --install` puts things: the programs in bin/, their manual pages in
# share/man/man1 (English) and share/man/ja/man1 (Japanese, UTF-8), and the sample
# schedule and README in share/doc/kalvio/.
include(GNUInstallDirs)

set(KALVIO_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kalvio)
set(KALVIO_MAN_DIR ${CMAKE_INSTALL_MANDIR}/man1)
set(KALVIO_MAN_JA_DIR ${CMAKE_INSTALL_MANDIR}/ja/man1)

# The Japanese pages are written as plain text lines; groff breaks lines only at
# spaces, so the installed copy gets a break point after each Japanese character
# and sentences joined without a blank (docs/ja/make-page.sh), made in the build folder.
set(KALVIO_JA_PAGES)
function(kalvio_japanese_page target)
  set(source ${PROJECT_SOURCE_DIR}/docs/ja/${target}.1)
  set(page ${PROJECT_BINARY_DIR}/docs/ja/${target}.1)
  set(script ${PROJECT_SOURCE_DIR}/docs/ja/make-page.sh)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/docs/ja
    COMMAND sh ${script} ${source} ${page}
    DEPENDS ${source} ${script} ${PROJECT_SOURCE_DIR}/docs/ja/breaks.sed
            ${PROJECT_SOURCE_DIR}/docs/ja/joins.awk
    COMMENT "Japanese manual page ${target}.1"
    VERBATIM)
  set(KALVIO_JA_PAGES ${KALVIO_JA_PAGES} ${page} PARENT_SCOPE)
endfunction()

# Each program comes with its pages; kvmerge only once its target exists.
function(kalvio_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/${target}.1 DESTINATION ${KALVIO_MAN_DIR})
  install(FILES ${PROJECT_BINARY_DIR}/docs/ja/${target}.1 DESTINATION ${KALVIO_MAN_JA_DIR})
endfunction()

kalvio_japanese_page(kalvio)
kalvio_install_program(kalvio)
if(TARGET kvmerge)
  kalvio_japanese_page(kvmerge)
  kalvio_install_program(kvmerge)
endif()
add_custom_target(manpages ALL DEPENDS ${KALVIO_JA_PAGES})

install(FILES
  ${PROJECT_SOURCE_DIR}/examples/KALVIO.DAT
  ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${KALVIO_DOC_DIR})
