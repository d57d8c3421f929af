# SPDX-License-Identifier: MIT
# The same commit gives the same bytes wherever its tree lies and whenever it is built
# (scripts/release.sh sets SOURCE_DATE_EPOCH from the last commit; scripts/release-check.sh
# proves it with two clones).

# Paths in the programs and their debug information are written relative to the tree: the
# source folder becomes ".", so a build tree inside it becomes "./build/<preset>".
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${PROJECT_BINARY_DIR}" binary_dir_inside)
if(NOT binary_dir_inside)
  add_compile_options(-ffile-prefix-map=${PROJECT_BINARY_DIR}=./build)
endif()

if(WIN32)
  # No link time in the PE header.
  add_link_options(LINKER:--no-insert-timestamp)
endif()

# Each program's link map (build/<preset>/link-maps/<target>.map) names every object and
# archive member the linker took; the release's bill of materials reads the static runtimes
# linked into the programs from it. The map does not change the program.
if(NOT EMSCRIPTEN)
  set(link_map_dir ${PROJECT_BINARY_DIR}/link-maps)
  file(MAKE_DIRECTORY ${link_map_dir})
  add_link_options("LINKER:-Map=${link_map_dir}/$<TARGET_PROPERTY:NAME>.map")
endif()

# Per generator at packaging time: the installer keeps no file times (NSIS stores each file's
# time unless told not to); the archives' times come from SOURCE_DATE_EPOCH, which CPack reads.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/ReproduciblePackages.cmake)
