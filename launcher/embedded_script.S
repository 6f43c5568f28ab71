/* The cleaning script as raw bytes, exactly as the file DUV_TXT holds them,
   followed by one zero byte so that the launcher can read it as a string. */
#define CAT2(a, b) a##b
#define CAT(a, b) CAT2(a, b)
#define SYM(name) CAT(__USER_LABEL_PREFIX__, name)

        .section .rdata,"dr"
        .globl SYM(_binary_DUV_txt_start)
        .globl SYM(_binary_DUV_txt_end)
        .globl SYM(_binary_DUV_txt_size)
SYM(_binary_DUV_txt_start):
        .incbin DUV_TXT
SYM(_binary_DUV_txt_end):
        .byte 0
        .set SYM(_binary_DUV_txt_size), SYM(_binary_DUV_txt_end) - SYM(_binary_DUV_txt_start)
