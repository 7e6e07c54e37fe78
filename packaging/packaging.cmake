# Installation of both programs and the Debian package built by
# `cpack -G DEB` in the build folder. Included from the top-level CMakeLists.txt
# after the targets; GNUInstallDirs is included there.

# Who answers for the package (Debian's Maintainer field, "Name <address>"):
# a builder who hands the package on gives their own with
# -DTAVOLIN_MAINTAINER="Name <address>".
set(TAVOLIN_MAINTAINER "The Tavolin developers <tavolin@tavolin.invalid>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")

# Manual pages and the changelog compressed as Debian asks (gzip -9n: no name
# or time inside, so the same input gives the same bytes).
set(TAVOLIN_MAN_PAGES tavolin-batch.1)
if(TARGET tavolin)
  list(APPEND TAVOLIN_MAN_PAGES tavolin.1)
endif()
set(TAVOLIN_COMPRESSED "")
foreach(page ${TAVOLIN_MAN_PAGES})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND sh -c "gzip -9nc '${CMAKE_SOURCE_DIR}/docs/${page}' > '${CMAKE_BINARY_DIR}/man/${page}.gz'"
                     DEPENDS ${CMAKE_SOURCE_DIR}/docs/${page} VERBATIM)
  list(APPEND TAVOLIN_COMPRESSED ${CMAKE_BINARY_DIR}/man/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# A native package's changelog: this version, pointing to NEWS.md for the changes.
string(TIMESTAMP TAVOLIN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
                   COMMAND sh -c "gzip -9nc '${CMAKE_BINARY_DIR}/changelog' > '${CMAKE_BINARY_DIR}/changelog.gz'"
                   DEPENDS ${CMAKE_BINARY_DIR}/changelog VERBATIM)
add_custom_target(tavolin_package_docs ALL DEPENDS ${TAVOLIN_COMPRESSED} ${CMAKE_BINARY_DIR}/changelog.gz)

install(TARGETS tavolin-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${TAVOLIN_DOC_DIR})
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
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVOLIN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Lines of the long description stay under 80 columns, as Debian asks.
set(CPACK_PACKAGE_DESCRIPTION
    "Tavolin scores every individual's candidate parents by a genotype likelihood
with dropout and miscall errors and takes the best pedigree or samples
pedigrees from the posterior. The package holds the desktop program tavolin
and the script runner tavolin-batch, which runs on a server without a display.
Licence: MIT (see /usr/share/doc/tavolin/copyright).")
# The dependencies are the packages of the shared libraries the programs link,
# found by dpkg-shlibdeps (Debian's libqt6gui6 holds the X11 platform plugin).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "graphviz, snakemake")
include(CPack)
