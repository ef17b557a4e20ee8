# kes_warnings(target [RELAXED]): the project's warning set; warnings are errors so none
# are left. RELAXED drops the cast and conversion warnings that wxWidgets' own macros trip
# when they expand in our code; only targets that include wx headers use it.
function(kes_warnings target)
  cmake_parse_arguments(KW "RELAXED" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wformat=2
    -Werror)
  if(NOT KW_RELAXED)
    target_compile_options(${target} PRIVATE -Wold-style-cast -Wconversion -Wsign-conversion)
  endif()
endfunction()
