# quillfen_network_kind(PATH OUT): what a network file holds, told by its
# first bytes (not its name): "xz" (FD 37 7A 58 5A 00), "zstd" (28 B5 2F FD)
# or "raw". Shared by the configure step (cmake/network.cmake) and the
# staging step (cmake/stage_network.cmake); nets/stage_network.py tells
# them apart the same way.
function(quillfen_network_kind path out)
  file(READ "${path}" head LIMIT 6 HEX)
  if(head STREQUAL "fd377a585a00")
    set(${out} xz PARENT_SCOPE)
  elseif(head MATCHES "^28b52ffd")
    set(${out} zstd PARENT_SCOPE)
  else()
    set(${out} raw PARENT_SCOPE)
  endif()
endfunction()
