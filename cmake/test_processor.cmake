# Whether the processor that runs the tests (this machine, or the emulator of
# a cross build) can run this build's programs. Where it cannot, for example
# an x86-64-v4 build on a processor without AVX-512, every program would
# refuse to start: the tests are then skipped, with the reason, instead of
# failing.
#
# The probe is the programs' own check (core/processor_check.cpp) with an
# empty main: it exits with status 1 and names what is missing where the
# programs would refuse.
#
# Sets QUILLFEN_TESTS_RUN and defines quillfen_discover_tests(target label),
# which registers a GoogleTest executable's tests when they can run.
set(QUILLFEN_TESTS_RUN TRUE)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(QUILLFEN_TESTS_RUN FALSE)
  set(skipped_because "a cross build without CMAKE_CROSSCOMPILING_EMULATOR cannot run its programs")
  set(skipped_test skipped_cross_build_without_emulator)
elseif(QUILLFEN_X86_LEVEL GREATER 1)
  set(probe_dir ${CMAKE_BINARY_DIR}/processor_probe)
  file(WRITE ${probe_dir}/probe.cpp
    "#define QUILLFEN_X86_LEVEL ${QUILLFEN_X86_LEVEL}\n"
    "#define QUILLFEN_ARCH \"${QUILLFEN_ARCH}\"\n"
    "#include \"${CMAKE_SOURCE_DIR}/core/processor_check.cpp\"\n"
    "int main() { return 0; }\n")
  try_run(probe_status probe_compiled ${probe_dir} ${probe_dir}/probe.cpp
          COMPILE_OUTPUT_VARIABLE probe_compile_output
          RUN_OUTPUT_VARIABLE probe_output)
  if(NOT probe_compiled)
    message(FATAL_ERROR "The processor probe does not compile:\n${probe_compile_output}")
  endif()
  if(NOT probe_status EQUAL 0)
    set(QUILLFEN_TESTS_RUN FALSE)
    # "<probe>: this processor lacks X Y, which ..." without the probe's name
    string(REGEX REPLACE "^[^:]*: " "" probe_output "${probe_output}")
    string(STRIP "${probe_output}" probe_output)
    set(skipped_because "the processor that runs the tests cannot run this build: ${probe_output}")
    string(REGEX MATCH "lacks ([^,]*)," lacks "${probe_output}")
    string(MAKE_C_IDENTIFIER "skipped_processor_lacks_${CMAKE_MATCH_1}" skipped_test)
  endif()
endif()

if(NOT QUILLFEN_TESTS_RUN)
  message(WARNING "Tests skipped: ${skipped_because}")
  # One test stands for all that are left out: CTest lists it as skipped,
  # under a name that says why.
  add_test(NAME ${skipped_test} COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${skipped_because}")
  set_tests_properties(${skipped_test} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: ")
endif()

# NATIVE_ONLY <gtest pattern>: tests that start the project's programs as
# child processes. In a cross build those children would run natively
# instead of under the emulator, so these tests are left out there.
function(quillfen_discover_tests target label)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "NATIVE_ONLY" "")
  set(options ${arg_UNPARSED_ARGUMENTS})
  if(CMAKE_CROSSCOMPILING AND arg_NATIVE_ONLY)
    list(APPEND options TEST_FILTER "-${arg_NATIVE_ONLY}")
  endif()
  if(QUILLFEN_TESTS_RUN)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${options}
                         PROPERTIES LABELS ${label})
  endif()
endfunction()
