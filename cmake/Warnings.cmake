# kes_warnings(target): the project's warning set, for every target of the tree. With
# KES_WERROR (scripts/test and CI turn it on) a warning fails the build, so none are left;
# a packager on a newer compiler can leave it off.
function(kes_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wformat=2
    -Wold-style-cast -Wconversion -Wsign-conversion)
  # GCC 12 at -O3 reports overlapping copies inside std::string's operator+ that cannot
  # happen (GCC bug 105329); later versions do not.
  target_compile_options(${target} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
  if(KES_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
