# cmake -DPROGRAM=path -DPAGE=dir/name.1 -P man_page.cmake
# The man page that the program's own manual gives (PICSHOW_HELP_FORMAT=man
# with --help), as PAGE and as PAGE.gz, compressed with no name or time in
# it, as Debian installs man pages.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${CMAKE_COMMAND} -E env PICSHOW_HELP_FORMAT=man ${PROGRAM} --help
                OUTPUT_FILE ${PAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${PAGE})
  message(FATAL_ERROR "${PROGRAM} --help wrote no man page (${result})")
endif()
execute_process(COMMAND gzip -9 --no-name --force --keep ${PAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${PAGE} (${result})")
endif()
