# kes_library(TARGET NAME name MACRO macro EXPORT_HEADER path PACKAGE package HEADERS header...)
#
# One of the libraries a host links, shared or static as BUILD_SHARED_LIBS says: versioned
# with the project, installed and exported as KesMaterial::<name> (also an ALIAS here, so
# that add_subdirectory gives the same names). MACRO is the export macro the public headers
# put on what the library exports; it is defined in the generated EXPORT_HEADER (a path
# under the include root). PACKAGE is the runtime package the library ships in: `libraries`
# (no toolkit) or `dialogs` (the toolkit's part). HEADERS are the installed public headers,
# relative to the target's include/ folder; headers that only tests include stay out of the
# list. GENERATED are more of them, made under the build's include/.
include(GenerateExportHeader)

set(KES_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
# One include root for every installed header, so that a host adds one -I and keeps the
# names it includes ("kesmaterial/CMaterialManage.h", "kesdpm/CKesDPMManager.h").
set(KES_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/KesMaterial)

# Before 1.0 every minor release may change the binary interface.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(KES_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
else()
  set(KES_SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

set_property(GLOBAL PROPERTY KES_EXPORTED_TARGETS "")
# The export macros and their generated headers, which the API reference leaves out
# (cmake/Docs.cmake).
set_property(GLOBAL PROPERTY KES_EXPORT_MACROS "")
set_property(GLOBAL PROPERTY KES_EXPORT_HEADERS "")
set_property(GLOBAL PROPERTY KES_DIALOGS_TARGETS "")

function(kes_library target)
  cmake_parse_arguments(KL "" "NAME;MACRO;EXPORT_HEADER;PACKAGE" "HEADERS;GENERATED" ${ARGN})
  if(NOT KL_PACKAGE MATCHES "^(libraries|dialogs)$")
    message(FATAL_ERROR "kes_library(${target}): PACKAGE libraries or dialogs, not '${KL_PACKAGE}'")
  endif()
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${KES_SOVERSION}
    EXPORT_NAME ${KL_NAME}
    INSTALL_RPATH "$ORIGIN")
  add_library(KesMaterial::${KL_NAME} ALIAS ${target})
  # What the installed headers need of a host's compiler: C++17 (the install check compiles
  # each alone in C++17 and C++20). The project itself builds in C++20.
  target_compile_features(${target} PUBLIC cxx_std_17)

  generate_export_header(${target}
    BASE_NAME ${KL_MACRO}
    EXPORT_MACRO_NAME ${KL_MACRO}
    EXPORT_FILE_NAME ${KES_GENERATED_INCLUDE_DIR}/${KL_EXPORT_HEADER})

  list(TRANSFORM KL_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/include/)
  list(APPEND KL_GENERATED ${KL_EXPORT_HEADER})
  list(TRANSFORM KL_GENERATED PREPEND ${KES_GENERATED_INCLUDE_DIR}/)
  target_sources(${target} PUBLIC FILE_SET HEADERS
    BASE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/include ${KES_GENERATED_INCLUDE_DIR}
    FILES ${KL_HEADERS} ${KL_GENERATED})
  set_property(GLOBAL APPEND PROPERTY KES_EXPORTED_TARGETS ${target})
  set_property(GLOBAL APPEND PROPERTY KES_EXPORT_MACROS ${KL_MACRO})
  set_property(GLOBAL APPEND PROPERTY KES_EXPORT_HEADERS
    ${KES_GENERATED_INCLUDE_DIR}/${KL_EXPORT_HEADER})
  if(KL_PACKAGE STREQUAL "dialogs")
    set_property(GLOBAL APPEND PROPERTY KES_DIALOGS_TARGETS ${target})
  endif()
endfunction()

# kes_private_link(TARGET BUILD item... INSTALL name...)
#
# What a library links privately: the BUILD items (targets of this build, imported targets,
# paths) in the tree, and for a host that links the static libraries, the INSTALL linker
# names (sqlite3, uuid, ...) as its own linker finds them. A shared library keeps both to
# itself.
function(kes_private_link target)
  cmake_parse_arguments(KP "" "" "BUILD;INSTALL" ${ARGN})
  set(items)
  foreach(item IN LISTS KP_BUILD)
    list(APPEND items "$<BUILD_INTERFACE:${item}>")
  endforeach()
  foreach(item IN LISTS KP_INSTALL)
    list(APPEND items "$<INSTALL_INTERFACE:${item}>")
  endforeach()
  target_link_libraries(${target} PRIVATE ${items})
endfunction()
