# SPDX-License-Identifier: MIT
# The Windows installer and zip, made from the optimised build (`cmake --workflow --preset
# windows-release`): brelmox-updater-<version>-win64.exe, an NSIS installer with both programs,
# a Start-menu entry and an uninstaller, for the current user or for all users (the project's
# own template, cmake/nsis/NSIS.template.in: CPack's asks for administrator rights always), and
# brelmox-updater-<version>-win64.zip with the two static programs.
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
# The Start-menu entry (made by the template): the dialog, under this name.
set(CPACK_NSIS_DISPLAY_NAME "Brelmox Updater")
set(CPACK_NSIS_PACKAGE_NAME "Brelmox Updater")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/res/win/app_icon.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/res/win/app_icon.ico)
# Both generators pack the same files; the zip has them at its top.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# CPack looks for NSIS.template.in on the module path before its own.
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/nsis)
include(CPack)
