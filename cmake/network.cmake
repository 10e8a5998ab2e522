# The network parameter block compiled into the engine.
#
# QUILLFEN_NET chooses it:
#   (empty)          the default network: the best trained one, named by
#                    QUILLFEN_DEFAULT_NET below (nets/LINEAGE.md lists them all)
#   bootstrap        tools/netbuild constructs the block during the build
#   path/x           a block under any name: raw (exactly 15,763,472 bytes),
#                    or compressed with xz or zstd, which the first bytes
#                    tell (not the name); decompressed during the build, by
#                    xz (or Python 3's lzma where xz is missing) or zstd
# A relative path is taken from the source directory. The block is staged as
# ${CMAKE_BINARY_DIR}/nets/network.bin, its size is checked, and
# nnue/network_blob.S includes it with .incbin.
# The cache keeps the setting empty for the default, so that a build folder
# configured before a new default network picks the new one up.
set(QUILLFEN_DEFAULT_NET "nets/gen18.bin.xz")
set(QUILLFEN_NET "" CACHE STRING
    "Network block to embed: empty for the default, 'bootstrap' (built by netbuild) or a path to a raw, xz or zstd block")
if(QUILLFEN_NET STREQUAL "")
  set(net_choice ${QUILLFEN_DEFAULT_NET})
else()
  set(net_choice ${QUILLFEN_NET})
endif()
set(QUILLFEN_NET_SIZE 15763472)
set(net_dir ${CMAKE_BINARY_DIR}/nets)
set(QUILLFEN_NET_FILE ${net_dir}/network.bin)
set(stage_script ${CMAKE_SOURCE_DIR}/cmake/stage_network.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/network_kind.cmake)

# The constructed network is always built: the network tests evaluate with it
# whatever block the engine embeds (see QUILLFEN_BOOTSTRAP_OBJECT below).
set(QUILLFEN_BOOTSTRAP_FILE ${net_dir}/bootstrap.bin)
add_custom_command(OUTPUT ${QUILLFEN_BOOTSTRAP_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${net_dir}
  COMMAND netbuild ${QUILLFEN_BOOTSTRAP_FILE}
  DEPENDS netbuild
  COMMENT "Constructing the bootstrap network"
  VERBATIM)

if(net_choice STREQUAL "bootstrap")
  set(net_source ${QUILLFEN_BOOTSTRAP_FILE})
else()
  get_filename_component(net_source "${net_choice}" ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  if(NOT EXISTS "${net_source}")
    message(FATAL_ERROR "QUILLFEN_NET: network file '${net_source}' does not exist")
  endif()
  # What the file holds is told by its first bytes, not by its name: OpenBench
  # names an uploaded network by its hash, without an extension.
  quillfen_network_kind("${net_source}" net_kind)
  if(net_kind STREQUAL "xz")
    find_program(QUILLFEN_XZ xz)
    if(NOT QUILLFEN_XZ)
      # Python's lzma module unpacks it as well (nets/stage_network.py).
      find_program(QUILLFEN_PYTHON3 NAMES python3)
      if(NOT QUILLFEN_PYTHON3)
        message(FATAL_ERROR "QUILLFEN_NET: '${net_source}' is xz-compressed and needs the program xz "
                            "(Debian package xz-utils) or Python 3")
      endif()
    endif()
  elseif(net_kind STREQUAL "zstd")
    find_program(QUILLFEN_ZSTD zstd)
    if(NOT QUILLFEN_ZSTD)
      message(FATAL_ERROR "QUILLFEN_NET: '${net_source}' is zstd-compressed and needs the program zstd (Debian package zstd)")
    endif()
  else()
    file(SIZE "${net_source}" net_size)
    if(NOT net_size EQUAL QUILLFEN_NET_SIZE)
      message(FATAL_ERROR "QUILLFEN_NET: '${net_source}' is ${net_size} bytes; "
                          "a network block must be exactly ${QUILLFEN_NET_SIZE} bytes")
    endif()
  endif()
endif()
message(STATUS "Network: ${net_choice}")

add_custom_command(OUTPUT ${QUILLFEN_NET_FILE}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${net_source} -DOUTPUT=${QUILLFEN_NET_FILE}
          -DSIZE=${QUILLFEN_NET_SIZE} -DXZ=${QUILLFEN_XZ} -DPYTHON=${QUILLFEN_PYTHON3}
          -DPYTHON_STAGER=${CMAKE_SOURCE_DIR}/nets/stage_network.py -P ${stage_script}
  DEPENDS ${net_source} ${stage_script} ${CMAKE_SOURCE_DIR}/cmake/network_kind.cmake
  COMMENT "Staging the network block"
  VERBATIM)
# One target owns both blocks, so that a parallel build runs each step once;
# every library that embeds a block depends on it.
add_custom_target(quillfen_network_blocks DEPENDS ${QUILLFEN_NET_FILE} ${QUILLFEN_BOOTSTRAP_FILE})

# The same assembly source is compiled once per block: each library that
# embeds it names its block with target_compile_definitions(QUILLFEN_NET_FILE)
# and add_dependencies(... quillfen_network_blocks).
set_source_files_properties(${CMAKE_SOURCE_DIR}/nnue/network_blob.S PROPERTIES
  OBJECT_DEPENDS "${QUILLFEN_NET_FILE};${QUILLFEN_BOOTSTRAP_FILE}")
set(QUILLFEN_NETWORK_OBJECT ${CMAKE_SOURCE_DIR}/nnue/network_blob.S)
set(QUILLFEN_BOOTSTRAP_OBJECT ${CMAKE_SOURCE_DIR}/nnue/network_blob.S)
