# Installation of both programs and the Debian package built by
# `cpack -G DEB` in the build folder. Included from the top-level CMakeLists.txt
# after the targets; GNUInstallDirs is included there.

install(TARGETS tavolin-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/tavolin-batch.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET tavolin)
  install(TARGETS tavolin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/tavolin.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/tavolin.svg
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
endif()
set(TAVOLIN_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tavolin)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/NEWS.md DESTINATION ${TAVOLIN_DOC_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${TAVOLIN_DOC_DIR}/examples)
# The user guide with its pictures, and the licences.
install(FILES ${CMAKE_SOURCE_DIR}/docs/guide.md ${CMAKE_SOURCE_DIR}/docs/third-party.md DESTINATION ${TAVOLIN_DOC_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/guide/ DESTINATION ${TAVOLIN_DOC_DIR}/guide FILES_MATCHING PATTERN "*.png")
# Debian's copyright file: the MIT licence of LICENSE, each line indented by one blank
# (an empty line as " .") as the machine-readable format asks.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE TAVOLIN_LICENSE_TEXT)
string(STRIP "${TAVOLIN_LICENSE_TEXT}" TAVOLIN_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" TAVOLIN_LICENSE_TEXT "${TAVOLIN_LICENSE_TEXT}")
string(REPLACE "\n" "\n " TAVOLIN_LICENSE_TEXT " ${TAVOLIN_LICENSE_TEXT}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/copyright DESTINATION ${TAVOLIN_DOC_DIR})
# The Snakemake workflow of studies, for a cluster whose nodes have the package.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/workflow/ DESTINATION ${TAVOLIN_DOC_DIR}/workflow)

set(CPACK_PACKAGE_NAME tavolin)
set(CPACK_PACKAGE_VENDOR "The Tavolin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Pedigree reconstruction from genetic markers, ages and sexes")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tavolin developers <tavolin@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_PACKAGE_DESCRIPTION
    "Tavolin scores every individual's candidate parents by a genotype likelihood with dropout and miscall \
errors and takes the best pedigree or samples pedigrees from the posterior. The package holds the desktop \
program tavolin and the script runner tavolin-batch, which runs on a server without a display. \
Licence: MIT (see /usr/share/doc/tavolin/copyright).")
# The dependencies are the packages of the shared libraries the programs link,
# found by dpkg-shlibdeps (Debian's libqt6gui6 holds the X11 platform plugin).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "graphviz, snakemake")
include(CPack)
