# 32-bit Windows with Debian's mingw-w64 cross compiler (packages mingw-w64, g++-mingw-w64).
# The posix flavour gives the C++ library its threads.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(kx_target i686-w64-mingw32)
set(CMAKE_C_COMPILER ${kx_target}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kx_target}-g++-posix)
set(CMAKE_RC_COMPILER ${kx_target}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${kx_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

include("${CMAKE_CURRENT_LIST_DIR}/i386-flags.cmake")
# The C and C++ runtimes (and the threads library) are linked in: a user copies one file,
# which imports only DLLs that every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
