# The processor family a build is made for. QUILLFEN_ARCH chooses it:
#   x86-64-v3  the default for an x86 compiler: AVX2, BMI2, FMA, POPCNT,
#              LZCNT (Haswell and Zen 1 onward)
#   x86-64     the SSE2 baseline: any 64-bit x86 processor
#   x86-64-v4  AVX-512 (F, BW, CD, DQ, VL): Skylake-X, Ice Lake, Zen 4
#   aarch64    ARMv8-A with NEON (the default for an ARM compiler):
#              Raspberry Pi 3 and later, ARM servers, Linux on Apple silicon
# Every family computes the same integers (core/simd.h), so every build
# plays the same moves. This file is shared with the fuzz project.
#
# It sets:
#   QUILLFEN_ARCH_FLAGS      the compiler's target flags for the family
#   QUILLFEN_BASELINE_FLAGS  the flags of the family's oldest processor, for
#                            code that must run before the processor check
#   QUILLFEN_X86_LEVEL       1, 3 or 4 on x86 (what core/processor_check.cpp
#                            requires), 0 on aarch64
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" quillfen_processor)
if(quillfen_processor MATCHES "^(aarch64|arm64)$")
  set(quillfen_default_arch aarch64)
else()
  set(quillfen_default_arch x86-64-v3)
endif()
set(QUILLFEN_ARCH ${quillfen_default_arch} CACHE STRING "Processor family: x86-64, x86-64-v3, x86-64-v4 or aarch64")
set_property(CACHE QUILLFEN_ARCH PROPERTY STRINGS x86-64 x86-64-v3 x86-64-v4 aarch64)

if(QUILLFEN_ARCH STREQUAL "x86-64")
  set(QUILLFEN_ARCH_FLAGS -march=x86-64)
  set(QUILLFEN_X86_LEVEL 1)
elseif(QUILLFEN_ARCH STREQUAL "x86-64-v3")
  set(QUILLFEN_ARCH_FLAGS -march=x86-64-v3)
  set(QUILLFEN_X86_LEVEL 3)
elseif(QUILLFEN_ARCH STREQUAL "x86-64-v4")
  set(QUILLFEN_ARCH_FLAGS -march=x86-64-v4)
  set(QUILLFEN_X86_LEVEL 4)
elseif(QUILLFEN_ARCH STREQUAL "aarch64")
  set(QUILLFEN_ARCH_FLAGS -march=armv8-a)
  set(QUILLFEN_X86_LEVEL 0)
else()
  message(FATAL_ERROR "QUILLFEN_ARCH: '${QUILLFEN_ARCH}' is not one of x86-64, x86-64-v3, x86-64-v4, aarch64")
endif()

# The compiler must produce code for the family: an aarch64 build on an x86
# machine needs a cross compiler (see the README).
if(QUILLFEN_X86_LEVEL GREATER 0)
  set(QUILLFEN_BASELINE_FLAGS -march=x86-64)
  if(NOT quillfen_processor MATCHES "^(x86_64|amd64)$")
    message(FATAL_ERROR "QUILLFEN_ARCH=${QUILLFEN_ARCH} needs a compiler for x86-64; "
                        "this one builds for '${CMAKE_SYSTEM_PROCESSOR}'")
  endif()
else()
  set(QUILLFEN_BASELINE_FLAGS ${QUILLFEN_ARCH_FLAGS})
  if(NOT quillfen_processor MATCHES "^(aarch64|arm64)$")
    message(FATAL_ERROR "QUILLFEN_ARCH=aarch64 needs a compiler for aarch64 (for example "
                        "-DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++ -DCMAKE_SYSTEM_NAME=Linux "
                        "-DCMAKE_SYSTEM_PROCESSOR=aarch64); this one builds for '${CMAKE_SYSTEM_PROCESSOR}'")
  endif()
endif()
message(STATUS "Processor family: ${QUILLFEN_ARCH} (${QUILLFEN_ARCH_FLAGS})")
