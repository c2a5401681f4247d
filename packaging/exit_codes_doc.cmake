# cmake -DDOC=docs/exit-codes.md "-DPROGRAMS=name.section=path;..." [-DWRITE=ON]
#       -P exit_codes_doc.cmake
# The exit-code tables of DOC are the programs' own (PICSHOW_HELP_FORMAT=
# exit-codes with --help), each between the lines
#   <!-- the exit codes of NAME -->
#   <!-- end -->
# Checks that DOC holds them as the programs write them, or with WRITE
# rewrites DOC so that it does, with a section at the end for a program that
# has none yet.
cmake_minimum_required(VERSION 3.20)
file(READ "${DOC}" text)
set(new "${text}")
foreach(item ${PROGRAMS})
  string(REGEX REPLACE "[.][^.=]*=.*$" "" name "${item}")
  string(REGEX REPLACE "^[^=]*=" "" program "${item}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PICSHOW_HELP_FORMAT=exit-codes ${program} --help
                  OUTPUT_VARIABLE table RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} --help wrote no table of exit codes (${result})")
  endif()
  set(begin "<!-- the exit codes of ${name} -->\n")
  string(FIND "${new}" "${begin}" at)
  if(at EQUAL -1 AND WRITE)
    # A program new to the list gets a section of its own at the end.
    string(APPEND new "\n## ${name}\n\n${begin}<!-- end -->\n")
    string(FIND "${new}" "${begin}" at)
  elseif(at EQUAL -1)
    message(FATAL_ERROR "${DOC} has no table of the exit codes of ${name}: "
                        "cmake --build build --target exit-codes-doc adds it")
  endif()
  string(LENGTH "${begin}" length)
  math(EXPR from "${at} + ${length}")
  string(SUBSTRING "${new}" 0 ${from} head)
  string(SUBSTRING "${new}" ${from} -1 rest)
  string(FIND "${rest}" "<!-- end -->" to)
  if(to EQUAL -1)
    message(FATAL_ERROR "${DOC}: no '<!-- end -->' after the exit codes of ${name}")
  endif()
  string(SUBSTRING "${rest}" ${to} -1 tail)
  set(new "${head}${table}${tail}")
endforeach()
if(new STREQUAL text)
  return()
endif()
if(WRITE)
  file(WRITE "${DOC}" "${new}")
  message(STATUS "Rewrote ${DOC}")
else()
  message(FATAL_ERROR "${DOC} is not the programs' own tables of exit codes: "
                      "cmake --build build --target exit-codes-doc rewrites it")
endif()
