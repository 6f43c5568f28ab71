/* The carried tool DUVTool.exe as raw bytes, exactly as the file DUV_TOOL
   holds them: the launcher writes them into its private folder. */
#define CAT2(a, b) a##b
#define CAT(a, b) CAT2(a, b)
#define SYM(name) CAT(__USER_LABEL_PREFIX__, name)

        .section .rdata,"dr"
        .globl SYM(_binary_DUVTool_exe_start)
        .globl SYM(_binary_DUVTool_exe_end)
SYM(_binary_DUVTool_exe_start):
        .incbin DUV_TOOL
SYM(_binary_DUVTool_exe_end):
