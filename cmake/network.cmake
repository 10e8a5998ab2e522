# Placeholder until the network builder lands: an all-zero block of the right size.
set(QUILLFEN_NET_FILE ${CMAKE_BINARY_DIR}/nets/zero.bin)
add_custom_command(OUTPUT ${QUILLFEN_NET_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/nets
  COMMAND head -c 15763472 /dev/zero > ${QUILLFEN_NET_FILE}
  VERBATIM)
set_source_files_properties(${CMAKE_SOURCE_DIR}/nnue/network_blob.S PROPERTIES
  OBJECT_DEPENDS ${QUILLFEN_NET_FILE}
  COMPILE_DEFINITIONS QUILLFEN_NET_FILE="${QUILLFEN_NET_FILE}")
set(QUILLFEN_NETWORK_OBJECT ${CMAKE_SOURCE_DIR}/nnue/network_blob.S)
