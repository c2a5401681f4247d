# The Debian package groups of tools/packages/ as the configure sees them.
#
# picshow_group(<group> <what> (REQUIRED | RESULT <var>)
#               NEEDS <found> <package> [<found> <package>]...)
# Each <found> is a variable that is true when <package> of <group> is
# there (PNG_FOUND, SDL2_image_FOUND, ...). REQUIRED stops the configure
# with one line that names the missing packages and the group to install.
# Otherwise <var> is set ON when all of them are there, and OFF with one
# warning line when one is missing; the caller then leaves <what> out, and
# whatever uses a target of <what> asks if(TARGET ...) first.
#
# A library looked for with something other than find_package() honours
# CMAKE_DISABLE_FIND_PACKAGE_<Name> all the same, so that a configure can
# hide any of them.
function(picshow_group group what)
  cmake_parse_arguments(PARSE_ARGV 2 arg "REQUIRED" "RESULT" "NEEDS")
  if(NOT arg_NEEDS OR arg_UNPARSED_ARGUMENTS OR (NOT arg_REQUIRED AND NOT arg_RESULT))
    message(FATAL_ERROR "picshow_group(${group}): REQUIRED or RESULT, and NEEDS pairs")
  endif()
  set(missing)
  while(arg_NEEDS)
    list(POP_FRONT arg_NEEDS found package)
    if(NOT ${found})
      list(APPEND missing ${package})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES missing)
  list(JOIN missing ", " missing_text)
  if(missing AND arg_REQUIRED)
    # A message that starts with a space is not wrapped: one line.
    message(FATAL_ERROR " ${what} needs ${missing_text}: install the '${group}' group "
                        "(tools/install-deps.sh ${group})")
  elseif(missing)
    message(WARNING " ${what} not configured (no ${missing_text}): install the '${group}' "
                    "group (make deps)")
    set(${arg_RESULT} OFF PARENT_SCOPE)
  elseif(arg_RESULT)
    set(${arg_RESULT} ON PARENT_SCOPE)
  endif()
endfunction()
