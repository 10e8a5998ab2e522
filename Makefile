# The engine for OpenBench workers, which build every commit with
#
#   make -j EXE=<name> [CXX=<compiler>] [EVALFILE=<network block>]
#
# in this folder and expect the binary at ./<name>. This compiles the engine
# alone with the flags of CMake's Release build (CMakeLists.txt,
# cmake/arch.cmake) and needs only make, a C++20 compiler and Python 3 (which
# stages the network block: nets/stage_network.py). The usual way to build
# everything, tests and tools included, is CMake (README.md).
#
#   EXE       the binary to write (default quillfen)
#   CXX       the C++ compiler (default g++)
#   EVALFILE  a network block to embed instead of the default network: raw,
#             xz or zstd, told apart by its first bytes, under any name
#   ARCH      the processor family: x86-64-v3 (the default on x86), x86-64,
#             x86-64-v4 or aarch64 (the default on ARM)
#   PYTHON    the Python 3 interpreter (default python3)
#
# Objects go to build-openbench/<compiler>-<family>/, so that builds with
# other compilers or families never mix.

EXE ?= quillfen
PYTHON ?= python3
# The default network, as the CMake build names it.
DEFAULT_NET := $(shell sed -n 's/^set(QUILLFEN_DEFAULT_NET "\(.*\)")$$/\1/p' cmake/network.cmake)
NET_SIZE := $(shell sed -n 's/^set(QUILLFEN_NET_SIZE \([0-9]*\))$$/\1/p' cmake/network.cmake)
EVALFILE ?=
NET_INPUT := $(if $(strip $(EVALFILE)),$(EVALFILE),$(DEFAULT_NET))

# The processor family and its flags (cmake/arch.cmake). ARCH counts from
# the command line only: some systems set ARCH in the environment.
MACHINE := $(shell $(CXX) -dumpmachine 2>/dev/null)
ifneq ($(origin ARCH),command line)
  ifneq ($(filter aarch64% arm64%,$(MACHINE)),)
    ARCH := aarch64
  else
    ARCH := x86-64-v3
  endif
endif
ifeq ($(ARCH),x86-64)
  ARCH_FLAGS := -march=x86-64
  X86_LEVEL := 1
else ifeq ($(ARCH),x86-64-v3)
  ARCH_FLAGS := -march=x86-64-v3
  X86_LEVEL := 3
else ifeq ($(ARCH),x86-64-v4)
  ARCH_FLAGS := -march=x86-64-v4
  X86_LEVEL := 4
else ifeq ($(ARCH),aarch64)
  ARCH_FLAGS := -march=armv8-a
  X86_LEVEL := 0
else
  $(error ARCH: '$(ARCH)' is not one of x86-64, x86-64-v3, x86-64-v4, aarch64)
endif
# The processor check runs before the check has passed: it is compiled for
# the family's oldest processor.
BASELINE_FLAGS := $(if $(filter 0,$(X86_LEVEL)),$(ARCH_FLAGS),-march=x86-64)

BUILD_DIR := build-openbench/$(notdir $(firstword $(CXX)))-$(ARCH)
# CMake's Release flags; the assembly of the network block gets them too.
FLAGS := -O3 -DNDEBUG $(ARCH_FLAGS) -Wall -Wextra
CPPFLAGS_ALL := -I. -MMD -MP
CXXSTD := -std=c++20

SOURCES := $(filter-out core/processor_check.cpp,$(sort $(wildcard core/*.cpp nnue/*.cpp search/*.cpp uci/*.cpp)))
OBJECTS := $(SOURCES:%.cpp=$(BUILD_DIR)/%.o) $(BUILD_DIR)/core/processor_check.o $(BUILD_DIR)/nnue/network_blob.o
NET_FILE := $(BUILD_DIR)/nets/network.bin
NET_CHOICE := $(BUILD_DIR)/nets/network.source

.PHONY: all clean FORCE
all: $(EXE)

# Copied every time: a binary of another compiler, family or network may
# have been made under this name since.
$(EXE): $(BUILD_DIR)/quillfen FORCE
	cp $< $@

$(BUILD_DIR)/quillfen: $(OBJECTS)
	$(CXX) $(FLAGS) $(OBJECTS) -o $@ -pthread

$(BUILD_DIR)/%.o: %.cpp
	@mkdir -p $(@D)
	$(CXX) $(CPPFLAGS_ALL) $(FLAGS) $(CXXSTD) -c $< -o $@

$(BUILD_DIR)/core/processor_check.o: core/processor_check.cpp
	@mkdir -p $(@D)
	$(CXX) -MMD -MP '-DQUILLFEN_ARCH="$(ARCH)"' -DQUILLFEN_X86_LEVEL=$(X86_LEVEL) $(FLAGS) \
	    $(BASELINE_FLAGS) $(CXXSTD) -c $< -o $@

$(BUILD_DIR)/nnue/network_blob.o: nnue/network_blob.S $(NET_FILE)
	@mkdir -p $(@D)
	$(CXX) '-DQUILLFEN_NET_FILE="$(NET_FILE)"' -I. $(FLAGS) -c $< -o $@

# The network block is staged again when the file named changes, or when
# another file is named (network.source holds the name).
$(NET_FILE): $(NET_INPUT) $(NET_CHOICE) nets/stage_network.py
	$(PYTHON) nets/stage_network.py $(NET_INPUT) $@ $(NET_SIZE)

$(NET_CHOICE): FORCE
	@mkdir -p $(@D)
	@echo '$(abspath $(NET_INPUT))' | cmp -s - $@ || echo '$(abspath $(NET_INPUT))' > $@

$(NET_INPUT):
	$(error EVALFILE: network file '$(NET_INPUT)' does not exist)

clean:
	rm -rf build-openbench

-include $(OBJECTS:.o=.d)
