# The short fuzz run of the default test command: builds tests/fuzz as a clang
# project in the build tree and runs each of its three targets for 40 seconds
# on its corpus.
add_test(NAME fuzz_short
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/fuzz/run_fuzz.sh ${CMAKE_SOURCE_DIR}
          ${CMAKE_BINARY_DIR}/fuzz ${QUILLFEN_NET_FILE} ${CMAKE_GENERATOR} 40 ${QUILLFEN_ARCH})
# It builds with two jobs and then keeps a core busy: run it on its own so
# that the timing-sensitive engine tests are not squeezed.
set_tests_properties(fuzz_short PROPERTIES LABELS fuzz TIMEOUT 1800 PROCESSORS 2)
