# kx_add_plugin(<name> SUFFIX <suffix> EXPORTS <symbol>... SOURCES <file>...
#               [LIBRARIES <target>...] [OUTPUT_DIRECTORY <dir>])
#
# A plug-in is a loadable module that the host opens with the system's loader. Only the
# named entries are exported: everything is compiled hidden and a version script makes every
# other symbol local. Outside the sanitizer build every symbol must resolve at link time, so
# a missing one fails the build instead of the host's load.
function(kx_add_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SUFFIX;OUTPUT_DIRECTORY" "EXPORTS;SOURCES;LIBRARIES")
  if(NOT arg_EXPORTS OR NOT arg_SOURCES OR NOT arg_SUFFIX)
    message(FATAL_ERROR "kx_add_plugin(${name}): SUFFIX, EXPORTS and SOURCES are required")
  endif()
  if(NOT arg_OUTPUT_DIRECTORY)
    set(arg_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/plugins")
  endif()

  list(JOIN arg_EXPORTS "; " exported)
  set(version_script "${CMAKE_CURRENT_BINARY_DIR}/${name}.exports")
  file(WRITE "${version_script}" "{\n  global: ${exported};\n  local: *;\n};\n")

  add_library(${name} MODULE ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE kx_plugin_options ${arg_LIBRARIES})
  target_link_options(${name} PRIVATE "LINKER:--version-script=${version_script}")
  if(NOT KX_SANITIZE)
    target_link_options(${name} PRIVATE "LINKER:-z,defs")
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX "${arg_SUFFIX}"
    LIBRARY_OUTPUT_DIRECTORY "${arg_OUTPUT_DIRECTORY}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS "${version_script}")
endfunction()

# kx_add_framework(<name> SOURCES <file>... [LIBRARIES <target>...])
#
# A module framework: a static library compiled for inclusion in plug-ins.
function(kx_add_framework name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_library(${name} STATIC ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC kx_common ${arg_LIBRARIES} PRIVATE kx_plugin_options)
  target_compile_options(${name} PUBLIC -fno-exceptions)
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()
