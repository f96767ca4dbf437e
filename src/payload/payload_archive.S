// The payload archive as read-only data: `payloadArchive` and its size.

#ifdef _WIN32
  .section .rdata,"dr"
#else
  .section .rodata
#endif
  .globl payloadArchive
  .globl payloadArchiveSize
  .p2align 4
payloadArchive:
  .incbin PAYLOAD_ARCHIVE_FILE
payloadArchiveEnd:
  .p2align 3
payloadArchiveSize:
  .quad payloadArchiveEnd - payloadArchive

#ifndef _WIN32
  .section .note.GNU-stack,"",@progbits
#endif
