# Tests of the builds for other processors, run under QEMU user emulation
# (Debian package qemu-user, installed by the scripts when missing):
#
#   processor_refusal  every program of this build under emulated older x86
#                      processors: a build that needs more than the
#                      processor has refuses with one line on stderr, the
#                      x86-64 build runs
#   aarch64_build      the aarch64 cross build (README): configures, builds,
#                      runs its unit tests under qemu-aarch64 and gives the
#                      same bench node count and the same self-play games as
#                      this build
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

if(QUILLFEN_TESTS_RUN)
  # The block this build embeds (net_choice, from cmake/network.cmake).
  if(net_choice STREQUAL "bootstrap")
    set(aarch64_net bootstrap)
  else()
    get_filename_component(aarch64_net "${net_choice}" ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  endif()
  add_test(NAME aarch64_build
    COMMAND sh ${platform_dir}/aarch64_build.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/aarch64
            ${CMAKE_GENERATOR} ${aarch64_net} $<TARGET_FILE:bench> $<TARGET_FILE:datagen>)
  # It builds with two jobs: run it on its own, like fuzz_short.
  set_tests_properties(aarch64_build PROPERTIES LABELS platform TIMEOUT 2400 PROCESSORS 2)
endif()
