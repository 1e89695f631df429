# Fails when a quoted include does not name its header from the top of the tree
# ("plantdb/zamer.h", not "zamer.h"): a bare name still compiles beside its header,
# so the build alone does not keep the rule.
file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/*.h ${ROOT}/*.hpp ${ROOT}/*.cpp ${ROOT}/*.cc ${ROOT}/*.c)
set(bad "")
foreach(f IN LISTS sources)
  if(f MATCHES "^build/" OR f MATCHES "^\\.")
    continue()
  endif()
  file(STRINGS ${ROOT}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*$" "\\1" path "${line}")
    if(NOT EXISTS ${ROOT}/${path})
      string(APPEND bad "  ${f}: \"${path}\"\n")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "includes that do not name their folder from the top of the tree:\n${bad}")
endif()
