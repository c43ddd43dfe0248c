# kx_add_plugin(<name> EXPORTS <export>... SOURCES <file>... [SUFFIX <suffix>]
#               [LIBRARIES <target>...] [OUTPUT_DIRECTORY <dir>]
#               [DESCRIPTION <text>] [VERSION <version>])
#
# The file is <name><suffix>; without SUFFIX the platform's own (.so, .dll). DESCRIPTION
# (the name by default) and VERSION (the project's by default, 0.0.0 for a project without
# one) go into the Windows file's version resource.
# A plug-in is a loadable module that the host opens with the system's loader. Only the
# listed entries are exported. An export is a C function's name, or `name=function` for a
# function exported under another name than its own (`main`, which C++ keeps for itself).
# The list is turned into what the platform needs:
# - ELF: everything is compiled hidden and a version script makes every other symbol local;
#   the library's soname is its file name. ELF cannot rename, so a `name=function` function
#   carries `name` as its assembler label (KX_ELF_SYMBOL).
# - Windows: a module-definition file gives the exports their ordinals in list order (the
#   first is 1) under their plain names, and names the library by its file name; the load
#   hook DllMain (load_hook.cpp beside this file) is added to the sources.
# Outside the sanitizer build every symbol must resolve at link time, so a missing one fails
# the build instead of the host's load. On both platforms an export that no function
# carries fails the link, and so does a `name=function` whose function is not defined (on
# ELF the function keeps its own name beside its label: KX_ELF_OWN_NAME).
# The file is made fit to ship (KxPluginRelease.cmake): reproducible, stripped to its exports
# with its debug information in .debug/<file>.debug beside it, and on Windows a version
# resource and allocation functions over the C runtime's heap (plugin_heap.cpp).
include("${CMAKE_CURRENT_LIST_DIR}/KxPluginRelease.cmake")

function(kx_add_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SUFFIX;OUTPUT_DIRECTORY;DESCRIPTION;VERSION"
                        "EXPORTS;SOURCES;LIBRARIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kx_add_plugin(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_EXPORTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "kx_add_plugin(${name}): EXPORTS and SOURCES are required")
  endif()
  foreach(export IN LISTS arg_EXPORTS)
    if(NOT export MATCHES "^[A-Za-z_][A-Za-z0-9_]*(=[A-Za-z_][A-Za-z0-9_]*)?$")
      message(FATAL_ERROR "kx_add_plugin(${name}): '${export}' is neither a name nor name=function")
    endif()
  endforeach()
  if(NOT arg_SUFFIX)
    set(arg_SUFFIX "${CMAKE_SHARED_MODULE_SUFFIX}")
  endif()
  if(NOT arg_OUTPUT_DIRECTORY)
    set(arg_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/plugins")
  endif()
  set(file_name "${name}${arg_SUFFIX}")
  if(NOT arg_DESCRIPTION)
    set(arg_DESCRIPTION "${name}")
  endif()
  if(NOT arg_VERSION)
    set(arg_VERSION "${PROJECT_VERSION}")
  endif()
  if(NOT arg_VERSION)
    set(arg_VERSION 0.0.0)
  endif()

  add_library(${name} MODULE ${arg_SOURCES})
  if(WIN32)
    # Every Windows plug-in gets the same load hook, which does no work and succeeds, and
    # allocation functions over the C runtime's heap in place of the C++ library's.
    target_sources(${name} PRIVATE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/load_hook.cpp"
                                   "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/plugin_heap.cpp")
    kx_plugin_version_resource(${name} "${file_name}" "${arg_DESCRIPTION}" "${arg_VERSION}")
  endif()
  target_link_libraries(${name} PRIVATE KarvexModules::plugin_options ${arg_LIBRARIES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX "${arg_SUFFIX}"
    LIBRARY_OUTPUT_DIRECTORY "${arg_OUTPUT_DIRECTORY}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

  if(WIN32)
    set(definitions "LIBRARY \"${file_name}\"\nEXPORTS\n")
    set(ordinal 1)
    foreach(export IN LISTS arg_EXPORTS)
      string(APPEND definitions "  ${export} @${ordinal}\n")
      math(EXPR ordinal "${ordinal} + 1")
    endforeach()
    set(export_file "${CMAKE_CURRENT_BINARY_DIR}/${name}.def")
    file(WRITE "${export_file}" "${definitions}")
    # The definition file goes to the linker as it is, so no symbol is exported besides it.
    target_link_options(${name} PRIVATE "${export_file}")
  else()
    set(exported)
    foreach(export IN LISTS arg_EXPORTS)
      string(REGEX REPLACE "=.*" "" export_name "${export}")
      list(APPEND exported "${export_name}")
      # The function of `name=function` keeps its own name beside its label
      # (KX_ELF_OWN_NAME), so a misspelt one fails the link.
      if(export MATCHES "=(.*)$")
        target_link_options(${name} PRIVATE "LINKER:--require-defined=${CMAKE_MATCH_1}")
      endif()
    endforeach()
    list(JOIN exported "; " exported)
    set(export_file "${CMAKE_CURRENT_BINARY_DIR}/${name}.exports")
    file(WRITE "${export_file}" "{\n  global: ${exported};\n  local: *;\n};\n")
    target_link_options(${name} PRIVATE "LINKER:--version-script=${export_file}"
                        "LINKER:--no-undefined-version" "LINKER:-soname,${file_name}")
    if(NOT KX_SANITIZE)
      target_link_options(${name} PRIVATE "LINKER:-z,defs")
    endif()
  endif()
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${export_file}")
  kx_plugin_release_link(${name})
  kx_plugin_split_debug(${name})
endfunction()
