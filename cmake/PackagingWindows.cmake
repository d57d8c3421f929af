# SPDX-License-Identifier: MIT
# The Windows installer and zip: `cpack` in the windows build tree (after the build) makes
# brelmox-updater-<version>-win64.exe, an NSIS installer with both programs, a Start-menu entry
# and an uninstaller, and brelmox-updater-<version>-win64.zip with the two static programs.
# NSIS because Debian packages it (makensis) and CPack drives it directly; an MSI would need
# wixl from msitools, which CPack has no generator for.
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME brelmox-updater)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${BRELMOX_MAKER_NAME}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Writes new firmware into camera flash units and a wireless flash trigger over USB")
set(CPACK_PACKAGE_FILE_NAME brelmox-updater-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Brelmox Updater")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Brelmox Updater")
# The programs carry no debug information in the packages.
set(CPACK_STRIP_FILES ON)
# The Start-menu entry: the dialog, under the program's name.
set(CPACK_PACKAGE_EXECUTABLES brelmox-updater "Brelmox Updater")
set(CPACK_NSIS_DISPLAY_NAME "Brelmox Updater")
set(CPACK_NSIS_PACKAGE_NAME "Brelmox Updater")
set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\\\brelmox-updater.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/res/win/app_icon.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/res/win/app_icon.ico)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# A 64-bit installer like the programs it holds, so it runs where they run (a 64-bit Wine too).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# Both generators pack the same files; the zip has them at its top.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
