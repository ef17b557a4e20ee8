# cmake -DDOXYGEN=... -DCONFIG=Doxyfile.docs -DOUTPUT=DIR -DCLASSES=A,B,... -P CheckApiReference.cmake
#
# Makes the API reference as the docs target does, into DIR, and fails on any warning of
# doxygen (an undocumented member, a parameter named in a comment that the function does not
# have, a command doxygen cannot read), then looks at the pages a host opens first.
file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT})
file(READ ${CONFIG} config)

# Doxygen says nothing of what a header without a file comment declares at namespace
# scope: its functions, variables and macros would be missing from the pages unnoticed.
string(REGEX MATCH "\nINPUT +=[^\n]*" input "${config}")
string(REGEX REPLACE "^\nINPUT +=" "" input "${input}")
separate_arguments(headers UNIX_COMMAND "${input}")
if(NOT headers)
  message(FATAL_ERROR "no INPUT in ${CONFIG}")
endif()
list(FILTER headers INCLUDE REGEX "\\.h$")
foreach(header ${headers})
  file(STRINGS ${header} file_comment REGEX "^/// @file$" LIMIT_COUNT 1)
  if(NOT file_comment)
    message(FATAL_ERROR "${header}: no '/// @file' comment, so doxygen checks nothing of it")
  endif()
endforeach()

# A later assignment wins; the warnings go to a file of their own as well.
string(APPEND config "\nOUTPUT_DIRECTORY = \"${OUTPUT}\"\nWARN_LOGFILE = \"${OUTPUT}/warnings.log\"\n")
file(WRITE ${OUTPUT}/Doxyfile "${config}")
execute_process(COMMAND ${DOXYGEN} ${OUTPUT}/Doxyfile
  WORKING_DIRECTORY ${OUTPUT}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 240)
set(warnings "")
if(EXISTS ${OUTPUT}/warnings.log)
  file(READ ${OUTPUT}/warnings.log warnings)
endif()
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  if(warnings STREQUAL "")
    set(warnings "${err}")
  endif()
  message(FATAL_ERROR "doxygen (exit ${status}):\n${warnings}")
endif()

# The class list holds a class of each layer a host calls, under its own name: an export
# macro read as a name would make a class of it.
file(READ ${OUTPUT}/html/annotated.html classes)
string(REPLACE "," ";" CLASSES "${CLASSES}")
foreach(class ${CLASSES})
  if(NOT classes MATCHES ">${class}<")
    message(FATAL_ERROR "the class list has no ${class}")
  endif()
endforeach()
if(classes MATCHES "_API")
  message(FATAL_ERROR "an export macro shows in the class list")
endif()
file(READ ${OUTPUT}/html/index.html main_page)
if(NOT main_page MATCHES "KesMaterial host API")
  message(FATAL_ERROR "the first page is not the overview of the host API")
endif()
# The Chinese texts of the comments come through as they stand.
file(READ ${OUTPUT}/html/classCMaterialTypeItem.html type_page)
if(NOT type_page MATCHES "新建材料")
  message(FATAL_ERROR "the page of CMaterialTypeItem lacks the text 新建材料")
endif()
message(STATUS "API reference without a warning: ${OUTPUT}/html/index.html")
