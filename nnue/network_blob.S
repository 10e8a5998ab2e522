// The network parameter block, embedded verbatim at build time. The build
// stages the chosen network file and passes its path as QUILLFEN_NET_FILE.
    .section .rodata
    .balign 64
    .globl quillfen_network_blob
    .type quillfen_network_blob, @object
quillfen_network_blob:
    .incbin QUILLFEN_NET_FILE
    .globl quillfen_network_blob_end
quillfen_network_blob_end:
    .size quillfen_network_blob, quillfen_network_blob_end - quillfen_network_blob
// A block of any other size does not match the parameter layout.
    .if (quillfen_network_blob_end - quillfen_network_blob) - 15763472
    .error "the network block must be exactly 15763472 bytes"
    .endif
    .section .note.GNU-stack,"",@progbits
