# SPDX-License-Identifier: MIT
# The Windows installer and zip: see PackagingWindows.cmake.
# The Debian package: `cpack` in a build tree (after the build) makes brelmox-updater_*.deb with
# the dialog, the command-line tool, the desktop entry, the icon and the udev rule.

# The maker's name is kept once, in res/maker.cmake.
include(${PROJECT_SOURCE_DIR}/res/maker.cmake)
set(maker_name "${BRELMOX_MAKER_NAME}")
set(maker_url "${BRELMOX_MAKER_WEB_URL}")

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
  return()
endif()

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${maker_name} <updater@example.com>")

include(${CMAKE_CURRENT_LIST_DIR}/InstallGzipped.cmake)
set(package_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/brelmox-updater)
set(package_build_dir ${PROJECT_BINARY_DIR}/package)

# What software centres read about the desktop dialog. The id is the maker's reverse domain
# name; the screenshots are those in docs/, published on the maker's site.
if(BRELMOX_BUILD_GUI)
  set(BRELMOX_APPSTREAM_ID com.example.brelmox_updater)
  set(screenshot_url "${maker_url}brelmox-updater/")
  configure_file(${PROJECT_SOURCE_DIR}/res/brelmox-updater.metainfo.xml.in
                 ${package_build_dir}/${BRELMOX_APPSTREAM_ID}.metainfo.xml @ONLY)
  install(FILES ${package_build_dir}/${BRELMOX_APPSTREAM_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The licence in Debian's machine-readable form, made from LICENSE so that it is written once.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${licence}")
set(copyright_holders "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n+" "" licence_terms "${licence}")
string(REGEX REPLACE "\n+$" "" licence_terms "${licence_terms}")
string(REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
string(REPLACE "\n" "\n " licence_terms " ${licence_terms}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${package_build_dir}/copyright @ONLY)
install(FILES ${package_build_dir}/copyright DESTINATION ${package_doc_dir})
brelmox_install_gzipped(DESTINATION ${package_doc_dir} FILES ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brelmox-updater)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${maker_name}")
# The synopsis and the extended description as Debian wants them: a short phrase without a
# full stop, then lines of at most 80 characters (CPack puts the synopsis on top and marks the
# empty line between paragraphs).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware updater for camera flash units over USB")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Writes new firmware into a camera flash unit in its update mode, or through a
wireless flash trigger in its agency mode. The image file's length, checksum
and model are checked against the device on the USB bus before it is written
page by page, with progress, a watchdog and a final reset.

The package holds a desktop dialog (brelmox-updater) and a command-line tool
(brelmox), both able to run an update on a simulated device, and a udev rule
that lets the user at the computer open the devices.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${maker_url}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS udev)
# Stripped programs; their debug information goes into brelmox-updater-dbgsym_*.ddeb, found by
# build id (/usr/lib/debug/.build-id/) by debuggers once that package is installed.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/fix-dbgsym.cmake)
# One script serves as postinst and postrm: it reloads the udev rules where udev runs.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/udev-reload.sh ${package_build_dir}/postinst
               COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/udev-reload.sh ${package_build_dir}/postrm
               COPYONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${package_build_dir}/postinst ${package_build_dir}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The library dependencies (Qt 6, libudev) as dpkg-shlibdeps finds them in the binaries.
find_program(BRELMOX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(BRELMOX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libudev1, libqt6widgets6, libstdc++6")
endif()

include(CPack)
