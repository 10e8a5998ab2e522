# The engine for OpenBench workers, which build every commit with
#
#   make -j EXE=<name> [CXX=<compiler>] [EVALFILE=<raw network block>]
#
# in this folder and expect the binary at ./<name>. This configures a
# Release build of the engine alone (no tests, so GoogleTest is not needed)
# with CMake in a build folder of its own and copies the binary out. The
# usual way to build everything is CMake itself (README.md).
#
#   EXE       the binary to write (default quillfen)
#   CXX       the C++ compiler (default: CMake's choice)
#   EVALFILE  a network block to embed instead of the default network, as
#             -DQUILLFEN_NET takes it (a raw block of any name, .xz, .zst)
#   ARCH      the processor family, -DQUILLFEN_ARCH (default x86-64-v3 on x86)
#   JOBS      parallel compile jobs (default: the number of processors)

EXE ?= quillfen
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# make has a default CXX of its own: only a compiler that was asked for
# reaches CMake, and each compiler gets its own build folder (CMake does not
# change the compiler of a configured folder).
ifneq ($(filter command line environment,$(origin CXX)),)
  COMPILER_FLAG := -DCMAKE_CXX_COMPILER=$(CXX)
  BUILD_DIR ?= build-openbench-$(notdir $(CXX))
else
  BUILD_DIR ?= build-openbench
endif
# From the command line only: some systems set ARCH in the environment.
ifeq ($(origin ARCH),command line)
  ARCH_FLAG := -DQUILLFEN_ARCH=$(ARCH)
endif

.PHONY: all clean
all:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DQUILLFEN_TESTS=OFF \
	    "-DQUILLFEN_NET=$(EVALFILE)" $(COMPILER_FLAG) $(ARCH_FLAG)
	MAKEFLAGS= cmake --build $(BUILD_DIR) --target quillfen -j $(JOBS)
	cp $(BUILD_DIR)/quillfen $(EXE)

clean:
	rm -rf build-openbench build-openbench-*
