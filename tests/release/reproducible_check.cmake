# Builds the shipped plug-ins twice, as two machines would build the same commit: once from
# SOURCE into a build folder beside it, once from a copy of SOURCE in another folder (of
# another length) into a build folder inside the copy, both below OUT. Each plug-in file and
# its debug file must have the same bytes from both.
set(files "bpm_clock${SUFFIX}" nivo_panel_switch_6.kxm)
set(copy "${OUT}/a-second-checkout")
file(REMOVE_RECURSE "${OUT}")
file(COPY "${SOURCE}/" DESTINATION "${copy}" PATTERN "build" EXCLUDE PATTERN ".git" EXCLUDE)
set(builds "${SOURCE}|${OUT}/first" "${copy}|${copy}/build/release")
set(folders)
foreach(build IN LISTS builds)
  string(REPLACE "|" ";" build "${build}")
  list(GET build 0 source)
  list(GET build 1 folder)
  list(APPEND folders "${folder}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${folder}" -G Ninja
            "-DCMAKE_TOOLCHAIN_FILE=${source}/cmake/${TOOLCHAIN}" -DCMAKE_BUILD_TYPE=Release
            "-DCMAKE_C_COMPILER=${CC}" "-DCMAKE_CXX_COMPILER=${CXX}" -DKX_BUILD_TESTS=OFF
            # The Windows kxhost's libsndfile, which tools/windows-sndfile built once.
            "-DKX_WINDOWS_SNDFILE=${SOURCE}/build/windows-sndfile/prefix"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${folder}" --target bpm_clock
                            nivo_panel_switch_6
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${folder}: the build failed\n${out}${err}")
  endif()
endforeach()
list(GET folders 0 first)
list(GET folders 1 second)
foreach(file IN LISTS files)
  foreach(path "plugins/${file}" "plugins/.debug/${file}.debug")
    file(SHA256 "${first}/${path}" first_sum)
    file(SHA256 "${second}/${path}" second_sum)
    if(NOT first_sum STREQUAL second_sum)
      message(FATAL_ERROR "${path} differs between two builds: ${first_sum} and ${second_sum}")
    endif()
    message(STATUS "${path}: the same bytes from both builds (${first_sum})")
  endforeach()
endforeach()
file(REMOVE_RECURSE "${OUT}")
