# Options that every target of the project's own code takes: language level and warnings.
add_library(kx_options INTERFACE)
target_compile_features(kx_options INTERFACE cxx_std_20)
target_compile_options(kx_options INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wold-style-cast
  -Wcast-align -Wnon-virtual-dtor -Woverloaded-virtual -Wnull-dereference
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough -Wundef)
if(KX_WARNINGS_AS_ERRORS)
  target_compile_options(kx_options INTERFACE -Werror)
endif()

# Code that runs inside a plug-in: nothing may be thrown across the host boundary, so the
# frameworks and modules are built without exceptions and allocate with nothrow new.
add_library(kx_plugin_options INTERFACE)
target_link_libraries(kx_plugin_options INTERFACE kx_options)
target_compile_options(kx_plugin_options INTERFACE -fno-exceptions)
# A 32-bit host keeps only 4-byte stack alignment at its calls (so did the original i386
# ABI): plug-in code must not trust 16 bytes on entry. gcc (and the Windows cross compiler)
# then realigns every function that needs more or calls out, so whatever the plug-in calls,
# the host's callback included, is entered aligned; clang's flag does the same.
target_compile_options(kx_plugin_options INTERFACE
  $<$<CXX_COMPILER_ID:GNU>:-mincoming-stack-boundary=2>
  $<$<CXX_COMPILER_ID:Clang>:-mstackrealign>)

if(KX_SANITIZE)
  # The whole build, tests and test library included, runs under the same sanitizers.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KX_FUZZ)
  # The plug-ins, the frameworks and the host report their branches to libFuzzer; only the
  # fuzz targets link libFuzzer itself.
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KX_FUZZ needs clang (use the fuzz preset)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
