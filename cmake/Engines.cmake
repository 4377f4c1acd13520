# Outside engines a machine may lack. In-tree libraries are linked unconditionally; only what
# stands on one of these engines checks for it.

find_package(PkgConfig REQUIRED)

# The PDF services (services/officeconverter, services/officefile) read and write PDF through
# poppler-qt6 and qpdf; without either they are left out, and with them the tests and tools
# that run them. qpdf's headers do not build with clang's fuzz flags, so the fuzz build has
# only their engine-free parts.
pkg_check_modules(FOLIOPORT_POPPLER_QT6 QUIET poppler-qt6)
pkg_check_modules(FOLIOPORT_QPDF QUIET libqpdf)
if(FOLIOPORT_POPPLER_QT6_FOUND AND FOLIOPORT_QPDF_FOUND AND NOT FOLIOPORT_FUZZ)
  set(FOLIOPORT_PDF_SERVICES ON)
else()
  set(FOLIOPORT_PDF_SERVICES OFF)
endif()
