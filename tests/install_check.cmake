# Installs the build into PREFIX and runs the installed kxhost on the installed plug-ins,
# as the README's examples do after the install step.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(file bin/kxhost lib/karvex/bpm_clock.so lib/karvex/nivo_panel_switch_6.kxm
             share/man/man1/kxhost.1)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(READ "${PREFIX}/share/man/man1/kxhost.1" manual LIMIT 12)
if(NOT manual MATCHES "^\\.TH KXHOST 1")
  message(FATAL_ERROR "the manual page does not start with its title line")
endif()

set(kxhost "${PREFIX}/bin/kxhost")
execute_process(COMMAND "${kxhost}" info "${PREFIX}/lib/karvex/bpm_clock.so"
                RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "BPM Clock")
  message(FATAL_ERROR "installed kxhost info: ${status}\n${out}")
endif()
execute_process(COMMAND "${kxhost}" render "${PREFIX}/lib/karvex/bpm_clock.so" --seconds 2
                        --start-at 1 -o "${PREFIX}/clock"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT EXISTS "${PREFIX}/clock/bpm_clock.png")
  message(FATAL_ERROR "installed kxhost render: ${status}\n${out}${err}")
endif()
execute_process(COMMAND "${kxhost}" switch "${PREFIX}/lib/karvex/nivo_panel_switch_6.kxm" 3
                RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "press 3")
  message(FATAL_ERROR "installed kxhost switch: ${status}\n${out}")
endif()
execute_process(COMMAND "${kxhost}" list "${PREFIX}/lib/karvex"
                RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "bpm_clock.so +single-part +BPM Clock")
  message(FATAL_ERROR "installed kxhost list: ${status}\n${out}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
