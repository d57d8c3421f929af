# SPDX-License-Identifier: MIT
# Read by CPack for each generator (CPACK_PROJECT_CONFIG_FILE, see Reproducible.cmake).
if(CPACK_GENERATOR STREQUAL "NSIS")
  # The installed files get the time of their installation, not that of the build.
  string(APPEND CPACK_NSIS_DEFINES "\nSetDateSave off")
endif()
