# The release: every program's version line, banner and usage screen, and the tests'
# expected texts, take it from here (common/version.h.in). kvmerge keeps a version of
# its own.
set(KALVIO_VERSION 0.75)
set(KVMERGE_VERSION 0.04)
