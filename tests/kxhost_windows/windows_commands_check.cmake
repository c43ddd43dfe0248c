# kxhost.exe's own behaviour where Windows differs from Linux, each case one command line:
# what it must exit with and print. Where Linux has a counterpart (validate's verdicts, the
# picture drawn by gnuplot), the Windows tool must say what it does not do, never pass quietly.
# A module that ends the process is reported by the parent that the command's child leaves.
#   -D WINE=... -D KXHOST_EXE=... -D WINDOWS_BUILD=... -D OUT=...
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

# A folder whose first two libraries end the process that loads them: the list goes on.
file(MAKE_DIRECTORY "${OUT}/list")
file(COPY_FILE "${WINDOWS_BUILD}/tests/modules/crashing_main_exit.dll" "${OUT}/list/a-exits.dll")
file(COPY_FILE "${WINDOWS_BUILD}/tests/modules/crashing_main_segfault.dll" "${OUT}/list/b-faults.dll")
file(COPY_FILE "${WINDOWS_BUILD}/plugins/bpm_clock.dll" "${OUT}/list/c-clock.dll")

# NAME|STATUS|WHAT STANDARD OUTPUT MATCHES|WHAT STANDARD ERROR MATCHES|WORDS
set(cases
  "version|0|^kxhost [0-9]+\\.[0-9]+\\.[0-9]+\n$|^$|--version"
  "list of a folder|0|bpm_clock\\.dll +single-part +BPM Clock\n.*nivo_panel_switch_6\\.kxm +split +Nivo PanelSwitch 6\n|^$|list @BUILD@/plugins"
  "validate is not run|1|^$|^kxhost: validate runs on Linux only for now: [^\n]+\n$|validate @BUILD@/plugins/bpm_clock.dll"
  "picture without gnuplot|0|bpm_clock-edges\\.csv +\\([0-9]+ edges\\)\n +[^\n]*bpm_clock\\.gp +\\(the picture's gnuplot script|^kxhost: warning: gnuplot is not installed: [^\n]*bpm_clock\\.png is not drawn[;] its script is written\n$|render @BUILD@/plugins/bpm_clock.dll -o @OUT@/picture --seconds 3"
  "load that faults|1|^$|^kxhost: [^\n]*crashing_load_segfault\\.dll[^\n]+\n$|info @BUILD@/tests/modules/crashing_load_segfault.dll"
  "exit while loaded|1|^$|^kxhost: crashing_load_exit\\.dll ended the process \\(exit status 3\\) while it was loaded\n$|info @BUILD@/tests/modules/crashing_load_exit.dll"
  "exit in main|1|^$|^kxhost: crashing_main_exit\\.dll ended the process \\(exit status 3\\) in its main entry\n$|info @BUILD@/tests/modules/crashing_main_exit.dll"
  "exit in dispatcher|1|^$|^kxhost: crashing_dispatcher_exit\\.dll ended the process \\(exit status 3\\) in its dispatcher entry \\(opcode 9\\)\n$|info @BUILD@/tests/modules/crashing_dispatcher_exit.dll"
  "exit while rendering|1|^$|^kxhost: crashing_process_exit\\.dll ended the process \\(exit status 3\\) in its process entry at sample 4096[;] the files hold 0 to 0\\.09 s\n$|render @BUILD@/tests/modules/crashing_process_exit.dll -o @OUT@/exit --no-picture -q --seconds 1"
  "list after libraries that crash|0|^file +interface +modules\n[^\n]*c-clock\\.dll +single-part +BPM Clock\n$|^kxhost: warning: a-exits\\.dll ended the process \\(exit status 3\\) in its main entry\nkxhost: warning: b-faults\\.dll crashed \\(access violation\\) in its main entry\n$|list @OUT@/list"
  "path with a slash first|0|\"name\": \"BPM Clock\"|^$|info @BUILD@/plugins/bpm_clock.dll --json")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 expected_status)
  list(GET fields 2 expected_out)
  list(GET fields 3 expected_err)
  list(GET fields 4 words)
  string(REPLACE "@BUILD@" "${WINDOWS_BUILD}" words "${words}")
  string(REPLACE "@OUT@" "${OUT}" words "${words}")
  separate_arguments(words UNIX_COMMAND "${words}")
  execute_process(COMMAND "${WINE}" "${KXHOST_EXE}" ${words}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL expected_status OR NOT out MATCHES "${expected_out}" OR
     NOT err MATCHES "${expected_err}")
    string(APPEND failures "\n${name}: status ${status} (expected ${expected_status})\n"
                           "-- standard output:\n${out}\n-- standard error:\n${err}\n")
  else()
    message(STATUS "${name}: as expected")
  endif()
endforeach()
# The render without gnuplot left its files and the picture's script, no picture and no
# temporary file.
file(GLOB left RELATIVE "${OUT}/picture" "${OUT}/picture/*")
list(SORT left)
if(NOT left STREQUAL ".kxhost-render.lock;bpm_clock-edges.csv;bpm_clock.gp;bpm_clock.wav")
  string(APPEND failures "\nthe render without gnuplot left ${left}\n")
endif()
# The render that a module's exit ended kept its whole blocks, put in place by the parent.
file(GLOB left RELATIVE "${OUT}/exit" "${OUT}/exit/*")
list(SORT left)
if(NOT left STREQUAL ".kxhost-render.lock;crashing_process_exit-edges.csv;crashing_process_exit.wav")
  string(APPEND failures "\nthe render that the module ended left ${left}\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
