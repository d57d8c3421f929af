# SPDX-License-Identifier: MIT
# Run by CPack once it has made the packages (CPACK_POST_BUILD_SCRIPTS). CPack's debug-symbol
# package (*-dbgsym_*.ddeb) lists its files in md5sums under the absolute paths of CPack's work
# folder, marks the .debug files executable and has no doc folder. This rebuilds it as Debian's
# own tools make one: md5sums relative to the root, plain .debug files, and
# /usr/share/doc/<name>-dbgsym a link to the doc folder (licence, changelog) of the package it
# depends on at the same version.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "/([^/]+)-dbgsym_[^/]*\\.ddeb$")
    continue()
  endif()
  set(name ${CMAKE_MATCH_1})
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/dbgsym-tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE debug_files RELATIVE ${tree} ${tree}/usr/lib/debug/*.debug)
  set(md5sums "")
  foreach(file IN LISTS debug_files)
    file(CHMOD ${tree}/${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 ${tree}/${file} sum)
    string(APPEND md5sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${md5sums}")
  file(MAKE_DIRECTORY ${tree}/usr/share/doc)
  file(CREATE_LINK ${name} ${tree}/usr/share/doc/${name}-dbgsym SYMBOLIC)
  execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
