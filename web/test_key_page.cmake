# SPDX-License-Identifier: MIT
# The page built with a throwaway maker's key, for the tests of the catalog (tests/web): the key
# pair is made once into this build tree (never into the source tree), its public half goes into
# a res/maker_keys.h of its own, and the page into web/page-test-key/. The tests sign their
# catalogs with the private half. Without the openssl program the page has no key and no private
# half lies beside it: the tests that need one are SKIPPED.
find_program(BRELMOX_OPENSSL openssl)
set(test_key_dir ${CMAKE_CURRENT_BINARY_DIR}/test_key)
if(BRELMOX_OPENSSL AND NOT EXISTS ${test_key_dir}/maker.pub.pem)
  file(MAKE_DIRECTORY ${test_key_dir})
  execute_process(
    COMMAND ${BRELMOX_OPENSSL} ecparam -name prime256v1 -genkey -noout -out maker.pem
    COMMAND_ERROR_IS_FATAL ANY WORKING_DIRECTORY ${test_key_dir})
  execute_process(
    COMMAND ${BRELMOX_OPENSSL} ec -in maker.pem -pubout -out maker.pub.pem
    COMMAND_ERROR_IS_FATAL ANY WORKING_DIRECTORY ${test_key_dir} ERROR_QUIET)
endif()
# The header's other values as res/maker.cmake gives them.
include(${PROJECT_SOURCE_DIR}/res/maker.cmake)
set(maker_key_1_text "")
set(maker_key_2_text "")
if(EXISTS ${test_key_dir}/maker.pub.pem)
  file(READ ${test_key_dir}/maker.pub.pem maker_key_1_text)
endif()
configure_file(${PROJECT_SOURCE_DIR}/res/maker_keys.h.in ${test_key_dir}/generated/res/maker_keys.h
               @ONLY)
brelmox_page(brelmox_core_test_key ${CMAKE_CURRENT_BINARY_DIR}/page-test-key
             ${test_key_dir}/generated)
