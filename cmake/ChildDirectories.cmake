# Adds every sub-folder of the current folder that has a CMakeLists.txt: in tests/, bench/ and
# fuzz/ each such folder is one group of targets.
function(brelmox_add_child_directories)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
