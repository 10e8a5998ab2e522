// The network parameter block, embedded verbatim at build time.
    .section .rodata
    .balign 64
    .globl quillfen_network_blob
quillfen_network_blob:
    .incbin QUILLFEN_NET_FILE
    .globl quillfen_network_blob_end
quillfen_network_blob_end:
    .section .note.GNU-stack,"",@progbits
