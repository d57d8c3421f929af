# SPDX-License-Identifier: MIT
# Installs text files compressed as Debian wants manual pages and changelogs: gzip at its
# strongest and without the time and file name of the source (-9n), so that two builds of the
# same text give the same bytes. Compressed when the project is configured; where gzip is
# missing the files are installed as they are.

find_program(BRELMOX_GZIP gzip)

# brelmox_install_gzipped(DESTINATION <dir> FILES <file>...)
function(brelmox_install_gzipped)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "DESTINATION" "FILES")
  foreach(source IN LISTS arg_FILES)
    get_filename_component(source "${source}" ABSOLUTE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
    if(NOT BRELMOX_GZIP)
      install(FILES "${source}" DESTINATION "${arg_DESTINATION}")
      continue()
    endif()
    get_filename_component(name "${source}" NAME)
    set(compressed "${CMAKE_CURRENT_BINARY_DIR}/${name}.gz")
    execute_process(COMMAND "${BRELMOX_GZIP}" -9nc INPUT_FILE "${source}"
                    OUTPUT_FILE "${compressed}" COMMAND_ERROR_IS_FATAL ANY)
    install(FILES "${compressed}" DESTINATION "${arg_DESTINATION}")
  endforeach()
endfunction()
