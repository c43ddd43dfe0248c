# The same plug-in sources built for Linux and for Windows give the same results from kxhost
# and kxhost.exe: the same info and switch JSON, the same render summary, edges and samples,
# the same crash reports (named by the signal on Linux, by the exception code on Windows),
# the same validate verdicts.
# Each command runs on both; their outputs are compared once the file names and the
# platform's words are made the same.
#   -D WINE=... -D KXHOST_EXE=... -D WINDOWS_BUILD=... -D LINUX_BUILD=... -D OUT=...
cmake_minimum_required(VERSION 3.25)
set(linux_kxhost "${LINUX_BUILD}/tools/kxhost/kxhost")
if(NOT EXISTS "${linux_kxhost}")
  message("skipped: no Linux kxhost at ${linux_kxhost} to compare with (build the default preset first)")
  return()
endif()
file(REMOVE_RECURSE "${OUT}")

# Each case: NAME|WORDS OF THE COMMAND LINE, with @FOLDER@ for the plug-in's folder below the build,
# @SUFFIX@ for the single-part library's suffix and @OUT@ for a folder of the case's own.
set(cases
  "clock info|info @BUILD@/plugins/bpm_clock@SUFFIX@ --json"
  "switch info|info @BUILD@/plugins/nivo_panel_switch_6.kxm --json"
  "gain info|info @BUILD@/examples/gain/plugins/example_gain@SUFFIX@ --json"
  "light info|info @BUILD@/examples/level_light/plugins/example_level_light.kxm --json"
  "switch presses|switch @BUILD@/plugins/nivo_panel_switch_6.kxm --json --restore 0,0,0.5,0,1,0 3 6 6 1 pin:11"
  "switch echoed|switch @BUILD@/plugins/nivo_panel_switch_6.kxm --echo 2 5"
  "light presses|switch @BUILD@/examples/level_light/plugins/example_level_light.kxm --json 1 1"
  "clock render|render @BUILD@/plugins/bpm_clock@SUFFIX@ --no-picture --json -o @OUT@ --seconds 6 -b 64:700 --seed 7 --tempo-at 2.5:141 --divide-at 4:3 --jump-at 5:17.25"
  "clock render s16|render @BUILD@/plugins/bpm_clock@SUFFIX@ --no-picture -q -o @OUT@ --seconds 3 --format s16 --stop-at 2"
  "gain render|render @BUILD@/examples/gain/plugins/example_gain@SUFFIX@ --no-picture --json -o @OUT@ --seconds 2"
  "crash in main|info @BUILD@/tests/modules/crashing_main_segfault@SUFFIX@"
  "crash in dispatcher|info @BUILD@/tests/modules/crashing_dispatcher_segfault@SUFFIX@"
  "crash in process|render @BUILD@/tests/modules/crashing_process_segfault@SUFFIX@ --no-picture -q -o @OUT@")

# What the platform adds to an output, taken out: the build folder, the suffix, the path
# separator, the name of a fault.
function(normalized text build suffix out result)
  string(REPLACE "\\\\" "/" text "${text}")
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE "${out}" "OUT" text "${text}")
  string(REPLACE "${build}" "BUILD" text "${text}")
  string(REPLACE "${suffix}" ".LIB" text "${text}")
  string(REPLACE "segmentation fault" "FAULT" text "${text}")
  string(REPLACE "access violation" "FAULT" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# The sample data of a WAV file, in hex: what follows its "data" chunk's header. The header
# before holds libsndfile's PEAK chunk, which carries the time it was written.
function(wav_samples path result)
  file(READ "${path}" head LIMIT 1024 HEX)
  string(FIND "${head}" "64617461" at)
  if(at LESS 0)
    message(FATAL_ERROR "${path}: no data chunk in its first 1024 bytes")
  endif()
  math(EXPR offset "${at} / 2 + 8")
  file(READ "${path}" samples OFFSET ${offset} HEX)
  set(${result} "${samples}" PARENT_SCOPE)
endfunction()

set(failures "")
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} name)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${case}" ${bar} -1 words)
  string(REPLACE " " "_" folder "${name}")
  foreach(platform linux windows)
    if(platform STREQUAL "linux")
      set(build "${LINUX_BUILD}")
      set(suffix ".so")
      set(command "${linux_kxhost}")
    else()
      set(build "${WINDOWS_BUILD}")
      set(suffix ".dll")
      set(command "${WINE}" "${KXHOST_EXE}")
    endif()
    set(out "${OUT}/${platform}/${folder}")
    string(REPLACE "@BUILD@" "${build}" these "${words}")
    string(REPLACE "@SUFFIX@" "${suffix}" these "${these}")
    string(REPLACE "@OUT@" "${out}" these "${these}")
    separate_arguments(these UNIX_COMMAND "${these}")
    execute_process(COMMAND ${command} ${these} RESULT_VARIABLE status OUTPUT_VARIABLE stdout
                    ERROR_VARIABLE stderr)
    normalized("${stdout}" "${build}" "${suffix}" "${out}" stdout)
    normalized("${stderr}" "${build}" "${suffix}" "${out}" stderr)
    # info names the file it read by its path; the path is the one field that may differ.
    string(REGEX REPLACE "\"path\": \"[^\"]*\"" "\"path\": PATH" stdout "${stdout}")
    set(${platform}_result "status ${status}\n-- standard output:\n${stdout}\n-- standard error:\n${stderr}")
    set(${platform}_out "${out}")
  endforeach()
  if(NOT linux_result STREQUAL windows_result)
    string(APPEND failures "\n${name}: the outputs differ\n--- Linux:\n${linux_result}\n--- Windows:\n${windows_result}\n")
    continue()
  endif()
  # A render's files: the same names, the same edges, the same samples.
  file(GLOB linux_files RELATIVE "${linux_out}" "${linux_out}/*")
  file(GLOB windows_files RELATIVE "${windows_out}" "${windows_out}/*")
  string(REPLACE ".so" ".LIB" linux_files "${linux_files}")
  string(REPLACE ".dll" ".LIB" windows_files "${windows_files}")
  if(NOT linux_files STREQUAL windows_files)
    string(APPEND failures "\n${name}: files ${linux_files} on Linux, ${windows_files} on Windows\n")
    continue()
  endif()
  file(GLOB csv_files RELATIVE "${linux_out}" "${linux_out}/*.csv")
  foreach(csv IN LISTS csv_files)
    file(READ "${linux_out}/${csv}" linux_csv)
    file(READ "${windows_out}/${csv}" windows_csv)
    if(NOT linux_csv STREQUAL windows_csv)
      string(APPEND failures "\n${name}: ${csv} differs\n")
    endif()
  endforeach()
  file(GLOB wav_files RELATIVE "${linux_out}" "${linux_out}/*.wav")
  foreach(wav IN LISTS wav_files)
    wav_samples("${linux_out}/${wav}" linux_samples)
    wav_samples("${windows_out}/${wav}" windows_samples)
    string(LENGTH "${linux_samples}" bytes)
    if(bytes EQUAL 0 OR NOT linux_samples STREQUAL windows_samples)
      string(APPEND failures "\n${name}: the samples of ${wav} differ (or there are none)\n")
    endif()
  endforeach()
  message(STATUS "${name}: the same on both platforms")
endforeach()

# validate's verdicts: the same tests (group, name, seed) with the same outcome, for both
# plug-ins and both examples at strictness 10 with one seed. A group that Windows cannot run
# says so ("unavailable") and is left out of the comparison, by name, so that the list of such
# groups shows here and in the output.
function(verdicts json result unavailable)
  set(lines "")
  set(skipped "")
  string(JSON groups LENGTH "${json}" groups)
  math(EXPR last "${groups} - 1")
  foreach(index RANGE ${last})
    string(JSON why GET "${json}" groups ${index} unavailable)
    if(NOT why STREQUAL "")
      string(JSON group GET "${json}" groups ${index} name)
      list(APPEND skipped "${group}")
    endif()
  endforeach()
  string(JSON tests LENGTH "${json}" tests)
  math(EXPR last "${tests} - 1")
  foreach(index RANGE ${last})
    string(JSON group GET "${json}" tests ${index} group)
    string(JSON name GET "${json}" tests ${index} name)
    string(JSON seed GET "${json}" tests ${index} seed)
    string(JSON passed GET "${json}" tests ${index} passed)
    string(APPEND lines "${group} | ${name} | seed ${seed} | passed ${passed}\n")
  endforeach()
  set(${result} "${lines}" PARENT_SCOPE)
  set(${unavailable} "${skipped}" PARENT_SCOPE)
endfunction()

foreach(plugin plugins/bpm_clock@SUFFIX@ plugins/nivo_panel_switch_6.kxm
               examples/gain/plugins/example_gain@SUFFIX@
               examples/level_light/plugins/example_level_light.kxm)
  foreach(platform linux windows)
    if(platform STREQUAL "linux")
      string(REPLACE "@SUFFIX@" ".so" file "${LINUX_BUILD}/${plugin}")
      set(command "${linux_kxhost}")
    else()
      string(REPLACE "@SUFFIX@" ".dll" file "${WINDOWS_BUILD}/${plugin}")
      set(command "${WINE}" "${KXHOST_EXE}")
    endif()
    execute_process(COMMAND ${command} validate "${file}" --strictness 10 --seed 7 --json
                    RESULT_VARIABLE ${platform}_status OUTPUT_VARIABLE json ERROR_VARIABLE stderr)
    string(JSON parsed ERROR_VARIABLE error GET "${json}" tests)
    if(error)
      string(APPEND failures "\nvalidate ${file}: no report (${error})\n${stderr}\n")
      set(${platform}_verdicts "")
      continue()
    endif()
    verdicts("${json}" ${platform}_verdicts ${platform}_unavailable)
  endforeach()
  # Linux runs every group; what Windows cannot run is taken out of both lists.
  foreach(group IN LISTS windows_unavailable)
    string(REGEX REPLACE "(^|\n)${group} \\| [^\n]*" "" linux_verdicts "${linux_verdicts}")
    message(STATUS "validate ${plugin}: \"${group}\" is not applicable on Windows")
  endforeach()
  string(REGEX REPLACE "^\n" "" linux_verdicts "${linux_verdicts}")
  if(linux_unavailable OR NOT linux_status EQUAL 0 OR NOT windows_status EQUAL 0 OR
     NOT linux_verdicts STREQUAL windows_verdicts OR linux_verdicts STREQUAL "")
    string(APPEND failures "\nvalidate ${plugin}: status ${linux_status} on Linux, "
                           "${windows_status} on Windows\n--- Linux:\n${linux_verdicts}"
                           "\n--- Windows:\n${windows_verdicts}\n")
  else()
    message(STATUS "validate ${plugin}: the same verdicts on both platforms")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
