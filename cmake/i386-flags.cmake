# Every target of the project is a 32-bit x86 build, on Linux and on Windows alike. SSE2
# arithmetic without contraction keeps float and double operations IEEE single and double:
# x87 extended precision or fused multiply-adds would move the clock's edges by a sample.
set(kx_arch_flags "-m32 -msse2 -mfpmath=sse -ffp-contract=off")
set(CMAKE_C_FLAGS_INIT "${kx_arch_flags}")
set(CMAKE_CXX_FLAGS_INIT "${kx_arch_flags}")
