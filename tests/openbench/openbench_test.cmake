# The build of an OpenBench worker (test "openbench_build", label platform,
# a few minutes: it builds the engine a second time): a clean export of the
# committed tree, the root Makefile's `make -j EXE=... CXX=... EVALFILE=...`
# with this build's compiler and network block (raw, then xz, both named
# without an extension) on a PATH without cmake and xz, then
# `./<name> bench` read the way OpenBench reads it, whose node count must
# be the bench program's and this build's engine's.
# Not in a cross build, nor where this build's programs cannot run.
if(CMAKE_CROSSCOMPILING OR NOT QUILLFEN_TESTS_RUN)
  return()
endif()
find_program(QUILLFEN_GIT git)
if(NOT QUILLFEN_GIT)
  return()
endif()
add_test(NAME openbench_build
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/openbench/openbench_build.sh ${CMAKE_SOURCE_DIR}
          ${CMAKE_BINARY_DIR}/openbench ${CMAKE_CXX_COMPILER} ${QUILLFEN_NET_FILE} $<TARGET_FILE:bench>
          $<TARGET_FILE:quillfen>)
# It builds with two jobs: run it on its own, like aarch64_build. Status 77:
# the source folder is no git work tree, so there is no commit to export.
set_tests_properties(openbench_build PROPERTIES LABELS platform TIMEOUT 2400 PROCESSORS 2
                     SKIP_RETURN_CODE 77)
