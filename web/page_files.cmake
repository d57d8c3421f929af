# SPDX-License-Identifier: MIT
# Run after each link of the core module: copies the page's files (SOURCES from WEB_DIR,
# PICTURES from RES_DIR, each under its own name) beside the module in PAGE_DIR, where the build
# has written the files in WRITTEN already, and writes the service worker with the list of every
# file the page needs and a cache name made from a hash of all of them, so that each release has
# a cache of its own.
string(REPLACE "|" ";" sources "${SOURCES}")
string(REPLACE "|" ";" pictures "${PICTURES}")
string(REPLACE "|" ";" written "${WRITTEN}")
set(files brelmox_core.js brelmox_core.wasm ${written})
foreach(file ${sources})
  configure_file(${WEB_DIR}/${file} ${PAGE_DIR}/${file} COPYONLY)
  list(APPEND files ${file})
endforeach()
foreach(picture ${pictures})
  get_filename_component(name ${picture} NAME)
  configure_file(${RES_DIR}/${picture} ${PAGE_DIR}/${name} COPYONLY)
  list(APPEND files ${name})
endforeach()
list(SORT files)

set(digests "")
set(quoted "'./'")
foreach(file ${files})
  file(SHA256 ${PAGE_DIR}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND quoted ", '${file}'")
endforeach()
string(SHA256 release "${digests}")
string(SUBSTRING ${release} 0 16 release)
set(PAGE_CACHE brelmox-page-${release})
set(PAGE_FILES ${quoted})
configure_file(${WEB_DIR}/sw.js.in ${PAGE_DIR}/sw.js @ONLY)
