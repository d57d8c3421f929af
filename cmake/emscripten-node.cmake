# SPDX-License-Identifier: MIT
# The WebAssembly build with Debian's emscripten: the page's core (web/) and the portable tests,
# which run under Node. The generated JavaScript would load its .wasm with fetch under Node 20,
# which cannot read a local file; without that fetch it reads the file directly.
find_program(BRELMOX_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${BRELMOX_NODE};--no-experimental-fetch"
    CACHE STRING "How the test programs run")
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
