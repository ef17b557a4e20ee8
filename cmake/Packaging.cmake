# `cpack` in a build folder makes a Debian package of what `cmake --install` installs: the
# tool, the libraries, the headers, the CMake and pkg-config files, the man page and the data.
if(NOT KES_INSTALL)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kesmaterial)
set(CPACK_PACKAGE_VENDOR "KesMaterial")
set(CPACK_PACKAGE_CONTACT "KesMaterial developers <kesmaterial@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The catalogue of air-duct, insulation, water-pipe and fire-proof wrap materials kept in a
parametric store on SQLite, the material library dialog, the kesmaterial command line, and
the libraries and headers a host program builds against.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The runtime dependencies come from the libraries the binaries need (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)
include(CPack)
