# Installs the build's SDK into PREFIX (left there for module authors to use), builds each
# example it installs as a project of its own against it into OUT, and checks the plug-ins
# as the host sees them: on Linux the installed kxhost describes and validates them, and a
# test program built on the installed host library (HOST_USER) drives the gain; on Windows
# each DLL exports exactly its entries.
file(REMOVE_RECURSE "${PREFIX}" "${OUT}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(package "${PREFIX}/lib/cmake/KarvexModules")
set(EXAMPLES "${PREFIX}/share/karvex_modules/examples")
foreach(file KarvexModulesConfig.cmake KarvexModulesConfigVersion.cmake ${TOOLCHAIN}
             ../../../include/karvex_modules/common/boundary.h
             ../../../include/karvex_modules/single_part/module_base.h
             ../../../include/karvex_modules/split/split_entries.h
             ../../../include/karvex_modules/host/run/single_part_host.h)
  if(NOT EXISTS "${package}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# example folder, plug-in file, the name it describes itself by, its exports in order
set(examples
  "gain|example_gain${SUFFIX}|Example Gain|main"
  "level_light|example_level_light.kxm|Example Level Light|getModuleProperties,makeModule")
foreach(example IN LISTS examples)
  string(REPLACE "|" ";" fields "${example}")
  list(GET fields 0 folder)
  list(GET fields 1 file)
  list(GET fields 2 name)
  list(GET fields 3 exports)
  set(build "${OUT}/${folder}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${EXAMPLES}/${folder}" -B "${build}" -G Ninja
            "-DCMAKE_TOOLCHAIN_FILE=${package}/${TOOLCHAIN}" "-DCMAKE_PREFIX_PATH=${PREFIX}"
            # The Windows toolchain looks for packages below the cross compiler's root only.
            "-DKarvexModules_DIR=${package}"
            -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_COMPILER=${CXX}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${folder}: configure failed\n${out}${err}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${folder}: build failed\n${out}${err}")
  endif()
  set(plugin "${build}/plugins/${file}")
  if(NOT EXISTS "${plugin}")
    message(FATAL_ERROR "${folder}: no ${plugin}")
  endif()

  if(OBJDUMP)
    # The export table lists "[index] name" in ordinal order, up to the next blank line.
    execute_process(COMMAND "${OBJDUMP}" -p "${plugin}" OUTPUT_VARIABLE table)
    string(FIND "${table}" "[Ordinal/Name Pointer] Table" at)
    if(at LESS 0)
      message(FATAL_ERROR "${folder}: no export table")
    endif()
    string(SUBSTRING "${table}" ${at} -1 table)
    string(FIND "${table}" "\n\n" end)
    string(SUBSTRING "${table}" 0 ${end} table)
    string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_]+" rows "${table}")
    set(names)
    foreach(row IN LISTS rows)
      string(REGEX REPLACE ".*\\] " "" row_name "${row}")
      list(APPEND names "${row_name}")
    endforeach()
    list(JOIN names "," names)
    if(NOT names STREQUAL exports)
      message(FATAL_ERROR "${folder}: exports '${names}', expected '${exports}'")
    endif()
    if(NOT EXISTS "${PREFIX}/bin/kxhost.exe")
      message(FATAL_ERROR "${PREFIX}/bin/kxhost.exe: the SDK installs no kxhost.exe")
    endif()
  else()
    set(kxhost "${PREFIX}/bin/kxhost")
    execute_process(COMMAND "${kxhost}" info "${plugin}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0 OR NOT out MATCHES "name +${name}\n")
      message(FATAL_ERROR "${folder}: kxhost info: ${status}\n${out}${err}")
    endif()
    execute_process(COMMAND "${kxhost}" validate "${plugin}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${folder}: kxhost validate: ${status}\n${out}${err}")
    endif()
    string(REGEX MATCH "[0-9]+ of [0-9]+ tests passed" passed "${out}")
    message(STATUS "${folder}: kxhost validate: ${passed}")
  endif()
  message(STATUS "${folder}: ${file} built against the installed SDK and checked")
endforeach()

# A module author's own test, against the installed host library (Linux: the test runs it).
if(NOT OBJDUMP)
  set(build "${OUT}/host_user")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${HOST_USER}" -B "${build}" -G Ninja
            "-DCMAKE_TOOLCHAIN_FILE=${package}/${TOOLCHAIN}" "-DCMAKE_PREFIX_PATH=${PREFIX}"
            -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_COMPILER=${CXX}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "a test program on the installed host library: build failed\n${out}${err}")
  endif()
  execute_process(COMMAND "${build}/gain_check" "${OUT}/gain/plugins/example_gain${SUFFIX}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gain_check: ${status}\n${out}${err}")
  endif()
  message(STATUS "${out}")
endif()
