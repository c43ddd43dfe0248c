# kx_include_root(<target> <INTERFACE|PUBLIC|PRIVATE> <folder> [FILES <file>...])
#
# Puts one folder of the repository on a target's include path under its own name
# (#include "host/run/call_log.h"), and nothing else of the repository: the target's include
# root in the build tree holds only a link to the folder (or, with FILES, links to just those
# files of it). A target sees the folders of its own roots and of the targets it links, so
# an include of a layer above it fails to compile.
function(kx_include_root target scope folder)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "FILES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kx_include_root(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT scope MATCHES "^(INTERFACE|PUBLIC|PRIVATE)$")
    message(FATAL_ERROR "kx_include_root(${target}): '${scope}' is not INTERFACE, PUBLIC or PRIVATE")
  endif()
  if(NOT IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${folder}")
    message(FATAL_ERROR "kx_include_root(${target}): no folder ${folder}")
  endif()
  set(root "${PROJECT_BINARY_DIR}/include_roots/${target}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(arg_FILES)
    file(MAKE_DIRECTORY "${root}/${folder}")
    foreach(file IN LISTS arg_FILES)
      if(NOT EXISTS "${PROJECT_SOURCE_DIR}/${folder}/${file}")
        message(FATAL_ERROR "kx_include_root(${target}): no file ${folder}/${file}")
      endif()
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}/${file}" "${root}/${folder}/${file}"
           SYMBOLIC)
    endforeach()
  else()
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} "$<BUILD_INTERFACE:${root}>")
endfunction()
