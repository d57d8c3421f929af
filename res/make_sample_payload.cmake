# Writes the payload of the demonstration image: lines of readable text, 64 bytes each, so that
# the image is the same on every build and its contents can be recognised on the device side.
# Usage: cmake -DOUT=<file> -DLINES=<count> -P make_sample_payload.cmake
set(text "")
math(EXPR last "${LINES} - 1")
foreach(i RANGE ${last})
  string(LENGTH "${i}" digits)
  math(EXPR pad "6 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  # 64 bytes: 63 characters and the line end.
  string(APPEND text "Brelmox sample firmware for the simulated KV874C, line  ${zeros}${i}.\n")
endforeach()
file(WRITE "${OUT}" "${text}")
