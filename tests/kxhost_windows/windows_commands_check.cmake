# kxhost.exe's own behaviour where Windows differs from Linux that kxhost's own tests
# (tests/kxhost, run under Wine too) do not show, each case one command line:
# what it must exit with and print. Where Linux has a counterpart (validate's verdicts), the
# Windows tool must say what it does not do, never pass quietly.
# A module that ends the process is reported by the parent that the command's child leaves.
# The audio-path watch, which patches a plug-in's import table on Windows only, is proved by
# modules that make one system call each in their process call: each is caught by the
# real-time safety group alone, its call counted as what it is.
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
  "validate catches malloc in process|1|^real-time safety\n  FAIL  [^\n]+: during process: [1-9][0-9]* allocations, [1-9][0-9]* releases, 0 locks, 0 sleeps, 0 waiting system calls, 0 file or socket I/O calls, 0 memory map changes\n( [^\n]*\n)*[0-9]+ of [0-9]+ tests passed\n$|^$|validate @BUILD@/tests/modules/windows_calls_malloc.dll --strictness 1 -q"
  "validate catches heap alloc in process|1|^real-time safety\n  FAIL  [^\n]+: during process: [1-9][0-9]* allocations, [1-9][0-9]* releases, 0 locks, 0 sleeps, 0 waiting system calls, 0 file or socket I/O calls, 0 memory map changes\n( [^\n]*\n)*[0-9]+ of [0-9]+ tests passed\n$|^$|validate @BUILD@/tests/modules/windows_calls_heap_alloc.dll --strictness 1 -q"
  "validate catches enter critical section in process|1|^real-time safety\n  FAIL  [^\n]+: during process: 0 allocations, 0 releases, [1-9][0-9]* locks, 0 sleeps, 0 waiting system calls, 0 file or socket I/O calls, 0 memory map changes\n( [^\n]*\n)*[0-9]+ of [0-9]+ tests passed\n$|^$|validate @BUILD@/tests/modules/windows_calls_enter_critical_section.dll --strictness 1 -q"
  "validate catches wait for single object in process|1|^real-time safety\n  FAIL  [^\n]+: during process: 0 allocations, 0 releases, 0 locks, 0 sleeps, [1-9][0-9]* waiting system calls, 0 file or socket I/O calls, 0 memory map changes\n( [^\n]*\n)*[0-9]+ of [0-9]+ tests passed\n$|^$|validate @BUILD@/tests/modules/windows_calls_wait_for_single_object.dll --strictness 1 -q"
  "validate catches sleep in process|1|^real-time safety\n  FAIL  [^\n]+: during process: 0 allocations, 0 releases, 0 locks, [1-9][0-9]* sleeps, 0 waiting system calls, 0 file or socket I/O calls, 0 memory map changes\n( [^\n]*\n)*[0-9]+ of [0-9]+ tests passed\n$|^$|validate @BUILD@/tests/modules/windows_calls_sleep.dll --strictness 1 -q"
  "validate catches write file in process|1|^real-time safety\n  FAIL  [^\n]+: during process: 0 allocations, 0 releases, 0 locks, 0 sleeps, 0 waiting system calls, [1-9][0-9]* file or socket I/O calls, 0 memory map changes\n( [^\n]*\n)*[0-9]+ of [0-9]+ tests passed\n$|^$|validate @BUILD@/tests/modules/windows_calls_write_file.dll --strictness 1 -q"
  "validate allows a try at a lock in process|0|\naudio path, process: 0 allocations, 0 releases, 0 locks, 0 sleeps, 0 waiting system calls, 0 file or socket I/O calls, 0 memory map changes[;] [1-9][0-9]* tries that cannot block \\(allowed\\)\n|^$|validate @BUILD@/tests/modules/windows_sound_tries_a_lock.dll --strictness 1"
  "validate catches a leak by walking the heap|1|^leaks\n  FAIL  1000 instances: the heap grew by 256000 bytes over 1000 instances\n( [^\n]*\n)*[0-9]+ of [0-9]+ tests passed\n$|^$|validate @BUILD@/tests/modules/windows_leaks_per_instance.dll --strictness 1 -q"
  "exit while rendering|1|^$|^kxhost: crashing_process_exit\\.dll ended the process \\(exit status 3\\) in its process entry at sample 4096[;] the files hold 0 to 0\\.09 s\n$|render @BUILD@/tests/modules/crashing_process_exit.dll -o @OUT@/exit --no-picture -q --seconds 1"
  "list after libraries that crash|0|^file +interface +modules\n[^\n]*c-clock\\.dll +single-part +BPM Clock\n$|^kxhost: warning: a-exits\\.dll ended the process \\(exit status 3\\) in its main entry\nkxhost: warning: b-faults\\.dll crashed \\(access violation\\) in its main entry\n$|list @OUT@/list")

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
# The render that a module's exit ended kept its whole blocks, put in place by the parent.
file(GLOB left RELATIVE "${OUT}/exit" "${OUT}/exit/*")
list(SORT left)
if(NOT left STREQUAL ".kxhost-render.lock;crashing_process_exit-edges.csv;crashing_process_exit.wav")
  string(APPEND failures "\nthe render that the module ended left ${left}\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
