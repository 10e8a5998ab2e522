# The ThreadSanitizer run of the default test command: builds the engine and
# the protocol tests with -fsanitize=thread in the build tree and runs the
# tests of search control (see run_tsan.sh). Not registered inside a
# sanitizer build itself.
if(NOT QUILLFEN_TSAN AND NOT QUILLFEN_SANITIZE)
  add_test(NAME tsan_search_control
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/tsan/run_tsan.sh ${CMAKE_SOURCE_DIR}
            ${CMAKE_BINARY_DIR}/tsan ${CMAKE_GENERATOR})
  # It builds with two jobs: run it on its own so that the timing-sensitive
  # engine tests are not squeezed.
  set_tests_properties(tsan_search_control PROPERTIES LABELS tsan TIMEOUT 2400 PROCESSORS 2)
endif()
