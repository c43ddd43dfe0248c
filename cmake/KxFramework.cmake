# kx_add_framework(<name> SOURCES <file>... [LIBRARIES <target>...])
#
# A module framework: a static library compiled for inclusion in plug-ins. The repository's
# own (it names the build's targets kx_common and kx_plugin_options); the installed package
# has the frameworks built already.
function(kx_add_framework name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_library(${name} STATIC ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC kx_common ${arg_LIBRARIES}
                        PRIVATE $<BUILD_INTERFACE:kx_plugin_options>)
  target_compile_options(${name} PUBLIC -fno-exceptions)
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()
