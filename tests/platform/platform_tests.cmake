# Tests of the builds for other processors, run under QEMU user emulation
# (Debian package qemu-user, installed by the scripts when missing):
#
#   processor_refusal  every program of this build under emulated older x86
#                      processors: a build that needs more than the
#                      processor has refuses with one line on stderr, the
#                      x86-64 build runs
if(CMAKE_CROSSCOMPILING)
  return()
endif()

set(platform_dir ${CMAKE_SOURCE_DIR}/tests/platform)
# Not with the sanitizers: their run-time libraries reserve terabytes of
# shadow memory at start-up, which qemu-user does not get through.
if(NOT QUILLFEN_SANITIZE AND NOT QUILLFEN_TSAN)
  set(refusal_programs)
  foreach(program ${QUILLFEN_CHECKED_PROGRAMS})
    list(APPEND refusal_programs $<TARGET_FILE:${program}>)
  endforeach()
  add_test(NAME processor_refusal
    COMMAND sh ${platform_dir}/processor_refusal.sh ${QUILLFEN_ARCH} $<TARGET_FILE:quillfen> ${refusal_programs})
  set_tests_properties(processor_refusal PROPERTIES LABELS platform TIMEOUT 600)
endif()

