# kx_add_framework(<name> SOURCES <file>... [LIBRARIES <target>...])
#
# A module framework: a static library compiled for inclusion in plug-ins, with the
# plug-ins' flags on its own objects only, so that a program linking it (a test, a host)
# keeps its own, exceptions included. Its folder is its include root. The repository's own
# (it names the build's targets kx_common and kx_plugin_options); the installed package has
# the frameworks built already.
function(kx_add_framework name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kx_add_framework(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "kx_add_framework(${name}): SOURCES is required")
  endif()
  add_library(${name} STATIC ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC kx_common ${arg_LIBRARIES}
                        PRIVATE $<BUILD_INTERFACE:kx_plugin_options>)
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  kx_include_root(${name} PUBLIC "${folder}")
  # The cross compiler for 32-bit Windows assumes only 4-byte alignment on entry to every
  # function and realigns again inside the plug-in. A framework's code is reached only from
  # the entries, which realign once (KX_ENTRY), and the objects hold no static constructor or
  # destructor for the C runtime to run on the loader's stack: it is compiled for the 16 bytes
  # the entries give it. A plug-in's own sources (its load hook too) keep the default.
  if(WIN32)
    target_compile_options(${name} PRIVATE -mincoming-stack-boundary=4)
  endif()
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()
