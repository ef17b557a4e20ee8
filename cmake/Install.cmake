# What `cmake --install` puts in a prefix: the libraries (versioned), their headers under
# one include root, the tool and its man page, the standard catalogue data, the CMake
# package (find_package(KesMaterial)), a pkg-config file for each of its parts, and the
# licence and changelog under share/doc/kesmaterial (beside the API reference, cmake/Docs.cmake).
#
# Each rule belongs to the Debian package that ships it (cmake/Packaging.cmake):
#   libraries  the libraries without the toolkit and the standard catalogue data
#   dialogs    the dialog libraries, the only part that needs the toolkit
#   dev        headers, static libraries and link names, the CMake and pkg-config files
#   tool       the kesmaterial command line and its man page
include(CMakePackageConfigHelpers)

option(KES_INSTALL "Add the install rules (as a subproject: when the parent ships us)"
       ${PROJECT_IS_TOP_LEVEL})
if(NOT KES_INSTALL)
  return()
endif()

set(KES_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/KesMaterial)
set(KES_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/kesmaterial)
set(KES_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

get_property(KES_EXPORTED_TARGETS GLOBAL PROPERTY KES_EXPORTED_TARGETS)
get_property(KES_DIALOGS_TARGETS GLOBAL PROPERTY KES_DIALOGS_TARGETS)
set(KES_LIBRARIES_TARGETS ${KES_EXPORTED_TARGETS})
if(KES_DIALOGS_TARGETS)
  list(REMOVE_ITEM KES_LIBRARIES_TARGETS ${KES_DIALOGS_TARGETS})
endif()
foreach(package libraries dialogs)
  string(TOUPPER ${package} PACKAGE)
  if(NOT KES_${PACKAGE}_TARGETS)
    continue()
  endif()
  install(TARGETS ${KES_${PACKAGE}_TARGETS}
    EXPORT KesMaterialTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${package} NAMELINK_COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
    FILE_SET HEADERS DESTINATION ${KES_INSTALL_INCLUDEDIR} COMPONENT dev)
endforeach()
install(TARGETS kesmaterial RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)

install(EXPORT KesMaterialTargets
  NAMESPACE KesMaterial::
  DESTINATION ${KES_INSTALL_CMAKEDIR}
  COMPONENT dev)
configure_package_config_file(cmake/KesMaterialConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KesMaterialConfig.cmake
  INSTALL_DESTINATION ${KES_INSTALL_CMAKEDIR}
  PATH_VARS KES_INSTALL_DATADIR)
# Before 1.0 a minor release may change the interface, as the SONAME says too.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(KES_COMPATIBILITY SameMinorVersion)
else()
  set(KES_COMPATIBILITY SameMajorVersion)
endif()
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KesMaterialConfigVersion.cmake
  COMPATIBILITY ${KES_COMPATIBILITY})
install(FILES
  ${PROJECT_BINARY_DIR}/KesMaterialConfig.cmake
  ${PROJECT_BINARY_DIR}/KesMaterialConfigVersion.cmake
  DESTINATION ${KES_INSTALL_CMAKEDIR}
  COMPONENT dev)

# pkg-config files that find the prefix from where they lie, so that a copied or packaged
# tree needs no editing.
file(RELATIVE_PATH KES_PC_TO_PREFIX
  ${CMAKE_INSTALL_PREFIX}/${KES_INSTALL_PKGCONFIGDIR} ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" KES_PC_TO_PREFIX "${KES_PC_TO_PREFIX}")
# kesmaterial is the catalogue part, kesmaterial-exchange the exchange of materials files,
# kesmaterial-dialogs the dialogs.
set(KES_PC_FILES kesmaterial kesmaterial-exchange)
if(TARGET kesmaterial_module)
  list(APPEND KES_PC_FILES kesmaterial-dialogs)
endif()
string(JOIN " " KES_PC_WX_LIBS ${KES_WX_LINK_ITEMS})
set(CMAKE_DL_LIBS_FLAG)
if(CMAKE_DL_LIBS)
  set(CMAKE_DL_LIBS_FLAG -l${CMAKE_DL_LIBS})
endif()
foreach(name ${KES_PC_FILES})
  configure_file(cmake/${name}.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc DESTINATION ${KES_INSTALL_PKGCONFIGDIR}
    COMPONENT dev)
endforeach()

# The man pages (written in app/) and the bash completion, where bash-completion looks for it.
install(FILES ${PROJECT_BINARY_DIR}/man/kesmaterial.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT tool)
install(FILES ${PROJECT_BINARY_DIR}/man/kesmaterial-materials.5.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man5 COMPONENT tool)
install(FILES ${PROJECT_SOURCE_DIR}/app/completion/kesmaterial
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT tool)

# The licence and the changelog of the project, for whoever installs it by hand; each
# Debian package carries its own copies in its own folder (cmake/Packaging.cmake).
install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kesmaterial
  COMPONENT doc)
