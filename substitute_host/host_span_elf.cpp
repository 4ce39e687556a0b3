#if !defined(_WIN32)

// Reserved, not stored in the file: the linker places the section at 0x00401000.
__asm__(
    ".section .host_span,\"awx\",@nobits\n"
    ".globl host_span_start\n"
    "host_span_start:\n"
    ".space 0x76F000\n"
    ".previous\n");

#endif
