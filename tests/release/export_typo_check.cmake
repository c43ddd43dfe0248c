# Configures the modules with misspelt exports (export_typo/) into OUT and builds each: every
# build must fail at the link, naming what it misspelt.
file(REMOVE_RECURSE "${OUT}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${OUT}" -G Ninja
          "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}" "-DKX_CMAKE_DIR=${KX_CMAKE_DIR}"
          "-DKX_COMMON_PARENT=${KX_COMMON_PARENT}"
          -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_COMPILER=${CXX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configure failed\n${out}${err}")
endif()
foreach(case IN ITEMS "misspelt_name:makeModuel" "misspelt_function:scalerMian")
  string(REPLACE ":" ";" case "${case}")
  list(GET case 0 target)
  list(GET case 1 typo)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${OUT}" --target ${target}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0)
    message(FATAL_ERROR "${target}: a module exporting an undefined function linked")
  endif()
  if(NOT "${out}${err}" MATCHES "${typo}")
    message(FATAL_ERROR "${target}: the link failed, but not over ${typo}:\n${out}${err}")
  endif()
endforeach()
message(STATUS "the link refused every misspelt export")
