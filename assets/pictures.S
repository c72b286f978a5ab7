/* The carried pictures, each between a start and an end symbol. */

#define CARRY(name, file)            \
    .section .rodata;                \
    .balign 16;                      \
    .globl orvanta_##name##_start;   \
    .globl orvanta_##name##_end;     \
    .type orvanta_##name##_start, @object; \
orvanta_##name##_start:              \
    .incbin file;                    \
orvanta_##name##_end:                \
    .size orvanta_##name##_start, orvanta_##name##_end - orvanta_##name##_start

CARRY(panorama_2048, "panorama_2048.jpg")
CARRY(panorama_1024, "panorama_1024.jpg")
CARRY(banner_medium, "banner_medium.jpg")
CARRY(banner_low, "banner_low.jpg")
CARRY(key_help, "key_help.jpg")
CARRY(icon, "icon.ico")

/* The pictures need no executable stack. */
.section .note.GNU-stack, "", @progbits
