# Every target of the project is a 32-bit x86 build. SSE2 arithmetic without contraction keeps
# float and double operations IEEE single and double: x87 extended precision or fused
# multiply-adds would move the clock's edges by a sample.
set(kx_arch_flags "-m32 -msse2 -mfpmath=sse -ffp-contract=off")
set(CMAKE_C_FLAGS_INIT "${kx_arch_flags}")
set(CMAKE_CXX_FLAGS_INIT "${kx_arch_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Libraries come from Debian's i386 multiarch packages.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
