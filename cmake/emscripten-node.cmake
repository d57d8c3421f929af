# SPDX-License-Identifier: MIT
# The WebAssembly build with Debian's emscripten: the page's core (web/) and the portable tests,
# which run under Node. The generated JavaScript would load its .wasm with fetch under Node 20,
# which cannot read a local file; without that fetch it reads the file directly.
find_program(BRELMOX_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${BRELMOX_NODE};--no-experimental-fetch"
    CACHE STRING "How the test programs run")
# emcc runs its own JavaScript tools under Node (the optimiser of a release link needs Debian's
# acorn), and this Node does not look for Debian's modules in /usr/share/nodejs by itself: every
# compile and link of a tree made with this file gets the folder, whatever its caller's
# environment (a build without the preset, an IDE).
foreach(lang C CXX)
  set(CMAKE_${lang}_COMPILER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
  set(CMAKE_${lang}_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
endforeach()
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
