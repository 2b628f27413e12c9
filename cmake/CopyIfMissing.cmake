# cmake -DSOURCE=<file> -DDESTINATION=<file> -P CopyIfMissing.cmake
# Copies SOURCE to DESTINATION unless DESTINATION's folder already holds a
# file of that name in any letter case: a list the curator has edited (or
# made under another spelling) survives every rebuild.
get_filename_component(_dir "${DESTINATION}" DIRECTORY)
get_filename_component(_name "${DESTINATION}" NAME)
string(TOLOWER "${_name}" _wanted)
file(GLOB _present LIST_DIRECTORIES false "${_dir}/*")
foreach(_file IN LISTS _present)
  get_filename_component(_have "${_file}" NAME)
  string(TOLOWER "${_have}" _have)
  if(_have STREQUAL _wanted)
    return()
  endif()
endforeach()
file(COPY_FILE "${SOURCE}" "${DESTINATION}")
