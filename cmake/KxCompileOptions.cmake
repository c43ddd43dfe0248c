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

# Code that runs inside a plug-in: the flags of kx_set_plugin_flags, and the warnings.
include(KxPluginFlags)
add_library(kx_plugin_options INTERFACE)
target_link_libraries(kx_plugin_options INTERFACE kx_options)
kx_set_plugin_flags(kx_plugin_options)
add_library(KarvexModules::plugin_options ALIAS kx_plugin_options)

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
