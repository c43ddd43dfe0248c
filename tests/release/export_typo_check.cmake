# Configures the module with the misspelt export (export_typo/) into OUT and builds it: the
# build must fail at the link, naming the misspelt function.
file(REMOVE_RECURSE "${OUT}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${OUT}" -G Ninja
          "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}" "-DKX_CMAKE_DIR=${KX_CMAKE_DIR}"
          -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_COMPILER=${CXX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configure failed\n${out}${err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${OUT}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "a module exporting an undefined function linked")
endif()
if(NOT "${out}${err}" MATCHES "makeModuel")
  message(FATAL_ERROR "the link failed, but not over the misspelt export:\n${out}${err}")
endif()
message(STATUS "the link refused the misspelt export")
