# The Windows installer and zip: see PackagingWindows.cmake.
# The Debian package: `cpack` in a build tree (after the build) makes brelmox-updater_*.deb with
# the dialog, the command-line tool, the desktop entry, the icon and the udev rule.

# The maker's name is kept once, in res/maker.cmake.
include(${PROJECT_SOURCE_DIR}/res/maker.cmake)
set(maker_name "${BRELMOX_MAKER_NAME}")
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brelmox-updater)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${maker_name}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Writes new firmware into camera flash units and a wireless flash trigger over USB")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A dialog (brelmox-updater) and a command-line tool (brelmox) that check a firmware image "
    "against the device on the USB bus and write it page by page. A udev rule lets the user "
    "at the computer open the devices.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${maker_name} <updater@example.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS udev)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The library dependencies (Qt 6, libudev) as dpkg-shlibdeps finds them in the binaries.
find_program(BRELMOX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(BRELMOX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libudev1, libqt6widgets6, libstdc++6")
endif()

include(CPack)
