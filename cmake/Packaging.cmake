# `cpack` in a build folder makes the Debian packages of what `cmake --install` installs:
#   libkesmaterialN      the libraries without the toolkit and the standard catalogue data
#   libkesmaterial-dialogsN  the dialog libraries; the only package that needs the toolkit
#   libkesmaterial-dev   headers, link names or static libraries, CMake and pkg-config files
#   kesmaterial          the command line, its man page
# (N is the SONAME's version), each with its copyright and changelog in
# /usr/share/doc/PACKAGE, as Debian keeps them.
if(NOT KES_INSTALL)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kesmaterial)
set(CPACK_PACKAGE_VENDOR "KesMaterial")
set(CPACK_PACKAGE_CONTACT "KesMaterial developers <kesmaterial@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# The runtime dependencies come from the libraries the binaries need (dpkg-shlibdeps); our own
# libraries are looked at in the build, and each package names the ones of ours it needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
# The library packages say which package a SONAME of theirs comes from (shlibs).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)

set(KES_PACKAGE_VERSION "${PROJECT_VERSION}")
set(KES_DEB_libraries libkesmaterial${KES_SOVERSION})
set(KES_DEB_dialogs libkesmaterial-dialogs${KES_SOVERSION})
set(KES_DEB_dev libkesmaterial-dev)
set(KES_DEB_tool kesmaterial)
set(KES_DEB_COMPONENTS libraries dev tool)
if(TARGET kesmaterial_module)
  list(INSERT KES_DEB_COMPONENTS 1 dialogs)
endif()
# The doc component (LICENSE, CHANGELOG.md and the API reference in share/doc/kesmaterial) is
# for installs by hand: the packages carry theirs in their own folders.
set(CPACK_COMPONENTS_ALL ${KES_DEB_COMPONENTS})

set(CPACK_DEBIAN_LIBRARIES_PACKAGE_NAME ${KES_DEB_libraries})
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARIES_DESCRIPTION
  "KesMaterial libraries: the material catalogue and its store
The catalogue of air-duct, insulation, water-pipe and fire-proof wrap materials kept in a
parametric store on SQLite or PostgreSQL, the exchange of materials files and CSV, and the
standard catalogue a new store starts with. No toolkit.")

set(CPACK_DEBIAN_DIALOGS_PACKAGE_NAME ${KES_DEB_dialogs})
set(CPACK_DEBIAN_DIALOGS_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DIALOGS_DESCRIPTION
  "KesMaterial dialogs: the material library and edit dialogs
The dialogs in which users browse the materials and create, edit and delete their own, and
the entry points a host program calls to open them, on wxWidgets.")
set(CPACK_DEBIAN_DIALOGS_PACKAGE_DEPENDS "${KES_DEB_libraries} (= ${KES_PACKAGE_VERSION})")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${KES_DEB_dev})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "KesMaterial development files
Headers, link names, the CMake package (find_package(KesMaterial)) and the pkg-config files
of the KesMaterial libraries, for building a host program against them.")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${KES_DEB_libraries} (= ${KES_PACKAGE_VERSION})")
if(TARGET kesmaterial_module)
  # The CMake package names the dialog libraries' files, so they must be there.
  string(APPEND CPACK_DEBIAN_DEV_PACKAGE_DEPENDS ", ${KES_DEB_dialogs} (= ${KES_PACKAGE_VERSION})")
endif()

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ${KES_DEB_tool})
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_TOOL_DESCRIPTION
  "KesMaterial command line: the material library from a terminal
kesmaterial lists, shows, changes, exports and imports the materials of a store, moves a
whole store to and from a document, and opens the material library dialog.")
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${KES_DEB_libraries} (= ${KES_PACKAGE_VERSION})")
if(TARGET kesmaterial_module)
  string(APPEND CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS ", ${KES_DEB_dialogs} (= ${KES_PACKAGE_VERSION})")
endif()

# /usr/share/doc/PACKAGE/copyright in Debian's machine-readable form, made from LICENSE, and
# changelog.gz from CHANGELOG.md (-n: the same bytes on every build). Only a component's
# install (cpack's) puts them there, not an install of everything.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE KES_LICENSE_TEXT)
string(REGEX MATCH "Copyright \\(c\\) [^\n]*" KES_COPYRIGHT_LINE "${KES_LICENSE_TEXT}")
string(REGEX REPLACE "^Copyright \\(c\\) " "" KES_COPYRIGHT_HOLDERS "${KES_COPYRIGHT_LINE}")
string(REGEX REPLACE "\n+$" "" KES_LICENSE_BODY "${KES_LICENSE_TEXT}")
# Each line of the licence one blank in, an empty line as " .".
string(REGEX REPLACE "\n\n" "\n.\n" KES_LICENSE_BODY "${KES_LICENSE_BODY}")
string(REPLACE "\n" "\n " KES_LICENSE_BODY " ${KES_LICENSE_BODY}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${KES_COPYRIGHT_HOLDERS}
License: MIT

License: MIT
${KES_LICENSE_BODY}
")
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND ${KES_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/CHANGELOG.md > ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  COMMENT "Compressing the changelog")
add_custom_target(kes_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
foreach(component IN LISTS KES_DEB_COMPONENTS)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${KES_DEB_${component}}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
include(CPack)
