# SPDX-License-Identifier: MIT
# What the cross build for Windows needs besides the toolchain file: the host's header-only
# libraries made visible to the target compiler, and Wine to run the programs the build makes.

# CLI11 and nlohmann-json are header only. The target compiler must not see the host's whole
# /usr/include (its C library headers would shadow the target's), so it gets a folder holding
# just links to these two libraries, and find_package gets small config files naming it.
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
file(CREATE_LINK /usr/include/CLI ${host_headers}/CLI SYMBOLIC)
file(CREATE_LINK /usr/include/nlohmann ${host_headers}/nlohmann SYMBOLIC)
foreach(package_target IN ITEMS "CLI11;CLI11::CLI11" "nlohmann_json;nlohmann_json::nlohmann_json")
  list(GET package_target 0 package)
  list(GET package_target 1 target)
  set(config_dir ${CMAKE_BINARY_DIR}/host-packages/${package})
  file(WRITE ${config_dir}/${package}Config.cmake
       "if(NOT TARGET ${target})\n"
       "  add_library(${target} INTERFACE IMPORTED)\n"
       "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${host_headers})\n"
       "endif()\n")
  set(${package}_DIR ${config_dir} CACHE PATH "" FORCE)
endforeach()

# Every program of the build runs under Wine through this script: tests, test discovery and
# the build steps that run the tool. It makes the Wine prefix once per build tree and keeps one
# persistent wineserver for a run; without Wine it reports the test as skipped (77).
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh
    ${CMAKE_BINARY_DIR}/wine-prefix)
