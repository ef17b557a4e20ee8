# The API reference of what a host builds against: `cmake --build BUILD --target docs` makes
# HTML from the doxygen comments of the installed headers of the store (kesdpm/), the
# catalogue, the exchange and the dialogs (kesmaterial/) and the strings (kes/), and
# `cmake --install` puts it under share/doc/kesmaterial/html once it is built. The target is
# there only where doxygen is installed (scripts/deps.sh installs it). An undocumented class,
# function, enumerator or type, or a comment doxygen cannot read, fails the target, and the
# ApiReference test with it.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  message(STATUS "API reference: no docs target, doxygen is not installed")
  return()
endif()

# The pages are made from exactly the headers a host gets: each exported library's installed
# header set, less the generated export-macro headers, which hold nothing for a reader.
# kes/ui/ is the window layer under the dialogs, whose names follow the platform they stand
# in for; of kes/ the host API is the strings.
get_property(KES_DOC_TARGETS GLOBAL PROPERTY KES_EXPORTED_TARGETS)
get_property(KES_DOC_EXPORT_HEADERS GLOBAL PROPERTY KES_EXPORT_HEADERS)
set(KES_DOC_HEADERS "")
foreach(target ${KES_DOC_TARGETS})
  get_target_property(headers ${target} HEADER_SET)
  list(FILTER headers INCLUDE REGEX "/include/(kesdpm|kesmaterial)/|/include/kes/[^/]+$")
  list(APPEND KES_DOC_HEADERS ${headers})
endforeach()
list(REMOVE_ITEM KES_DOC_HEADERS ${KES_DOC_EXPORT_HEADERS})
list(SORT KES_DOC_HEADERS)

get_property(KES_DOC_EXPORT_MACROS GLOBAL PROPERTY KES_EXPORT_MACROS)
set(KES_DOC_DIR ${PROJECT_BINARY_DIR}/api-reference)

set(DOXYGEN_PROJECT_NAME ${PROJECT_NAME})
set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
set(DOXYGEN_PROJECT_BRIEF "${PROJECT_DESCRIPTION}")
set(DOXYGEN_OUTPUT_DIRECTORY ${KES_DOC_DIR})
set(DOXYGEN_GENERATE_HTML YES)
set(DOXYGEN_GENERATE_LATEX NO)
set(DOXYGEN_HTML_TIMESTAMP NO)
set(DOXYGEN_QUIET YES)
# Names as a host includes them: "kesmaterial/CMaterialManage.h".
set(DOXYGEN_FULL_PATH_NAMES YES)
set(DOXYGEN_STRIP_FROM_PATH ${PROJECT_SOURCE_DIR} ${KES_GENERATED_INCLUDE_DIR})
set(DOXYGEN_STRIP_FROM_INC_PATH
    ${PROJECT_SOURCE_DIR}/store/include ${PROJECT_SOURCE_DIR}/catalogue/include
    ${PROJECT_SOURCE_DIR}/exchange/include ${PROJECT_SOURCE_DIR}/ui/include
    ${PROJECT_SOURCE_DIR}/platform/core/include ${KES_GENERATED_INCLUDE_DIR})
# The first sentence of a /// comment is its brief line in the lists.
set(DOXYGEN_JAVADOC_AUTOBRIEF YES)
# Only what a host can call: private members and the store's own helper classes, which the
# public classes befriend, stay out.
set(DOXYGEN_EXTRACT_ALL NO)
set(DOXYGEN_EXTRACT_PRIVATE NO)
set(DOXYGEN_EXTRACT_STATIC YES)
set(DOXYGEN_HIDE_FRIEND_COMPOUNDS YES)
set(DOXYGEN_HIDE_UNDOC_RELATIONS YES)
set(DOXYGEN_SHOW_USED_FILES NO)
set(DOXYGEN_SORT_MEMBER_DOCS NO)
set(DOXYGEN_VERBATIM_HEADERS YES)
set(DOXYGEN_SOURCE_BROWSER NO)
# Knows std:: for the std::hash of CString.
set(DOXYGEN_BUILTIN_STL_SUPPORT YES)
set(DOXYGEN_HAVE_DOT NO)
# The export macros mean nothing to a reader of a declaration.
set(DOXYGEN_ENABLE_PREPROCESSING YES)
set(DOXYGEN_MACRO_EXPANSION YES)
set(DOXYGEN_EXPAND_ONLY_PREDEF YES)
set(DOXYGEN_SEARCH_INCLUDES NO)
list(TRANSFORM KES_DOC_EXPORT_MACROS APPEND "=" OUTPUT_VARIABLE DOXYGEN_PREDEFINED)
# So are the window layer's class macros in the dialogs, which declare no member of their own.
list(APPEND DOXYGEN_PREDEFINED "DECLARE_DYNAMIC(name)=" "DECLARE_MESSAGE_MAP()=")
# The catalogue's inner helpers that the headers must name for the classes' layout.
set(DOXYGEN_EXCLUDE_SYMBOLS "kesmaterial::detail" "kesmaterial::ui")
# Every public member documented, every parameter named in a comment a real one; a comment
# need not give each parameter a line of its own, since most are plain from their names.
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_IF_DOC_ERROR YES)
set(DOXYGEN_WARN_IF_INCOMPLETE_DOC YES)
set(DOXYGEN_WARN_NO_PARAMDOC NO)
set(DOXYGEN_WARN_AS_ERROR FAIL_ON_WARNINGS)
set(DOXYGEN_WARN_FORMAT "$file:$line: $text")

# The first page: the parts a host links and where to start in each.
doxygen_add_docs(docs ${PROJECT_SOURCE_DIR}/docs/api/mainpage.dox ${KES_DOC_HEADERS}
  COMMENT "Making the API reference (doxygen)")

# The same run as a test, into a folder of its own, so that a member left undocumented fails
# the suite where it is made, not only the docs target.
if(KES_BUILD_TESTS)
  # A class of each layer that the build has, to be found on the class list.
  set(KES_DOC_LAYER_CLASSES CString CKesDPMManager CMaterialManage)
  if(TARGET kesmaterial_module)
    list(APPEND KES_DOC_LAYER_CLASSES CManageMaterialTool)
  endif()
  list(JOIN KES_DOC_LAYER_CLASSES "," KES_DOC_LAYER_CLASSES)
  add_test(NAME ApiReference
    COMMAND ${CMAKE_COMMAND} -DDOXYGEN=${DOXYGEN_EXECUTABLE}
            -DCLASSES=${KES_DOC_LAYER_CLASSES}
            -DCONFIG=${PROJECT_BINARY_DIR}/Doxyfile.docs
            -DOUTPUT=${PROJECT_BINARY_DIR}/api-reference-test
            -P ${PROJECT_SOURCE_DIR}/tests/docs/CheckApiReference.cmake)
endif()

# Beside the licence and the changelog; in the Debian packages, with the headers in the
# development files' package, in its own folder (cmake/Packaging.cmake).
if(KES_INSTALL)
  install(DIRECTORY ${KES_DOC_DIR}/html/
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kesmaterial/html
    COMPONENT doc
    OPTIONAL)
  install(DIRECTORY ${KES_DOC_DIR}/html/
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libkesmaterial-dev/html
    COMPONENT dev
    OPTIONAL EXCLUDE_FROM_ALL)
endif()
