# Checks the release packages in RELEASE, as tools/package leaves them: the Windows zip holds
# the plug-ins, their debug files, the text for host users and SHA256SUMS that match them;
# the Debian package is a 32-bit x86 one holding the tool, the plug-ins, the SDK and the
# manual page, and declares the libraries they link.
get_filename_component(RELEASE "${RELEASE}" ABSOLUTE)
file(GLOB zips "${RELEASE}/karvex-modules-*-win32.zip")
file(GLOB debs "${RELEASE}/karvex-modules_*_i386.deb")
list(LENGTH zips zip_count)
list(LENGTH debs deb_count)
if(NOT zip_count EQUAL 1 OR NOT deb_count EQUAL 1)
  message(FATAL_ERROR "expected one zip and one .deb in ${RELEASE}: '${zips}' '${debs}'")
endif()
get_filename_component(name "${zips}" NAME_WLE)
string(REGEX REPLACE "^karvex-modules-(.*)-win32$" "\\1" version "${name}")

# The zip, unpacked: exactly these files, each with its line in SHA256SUMS.
set(unpacked "${RELEASE}/zip-check")
file(REMOVE_RECURSE "${unpacked}")
file(MAKE_DIRECTORY "${unpacked}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${zips}" WORKING_DIRECTORY "${unpacked}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${zips}")
endif()
file(GLOB_RECURSE found RELATIVE "${unpacked}" "${unpacked}/*")
list(SORT found)
set(expected README.txt SHA256SUMS bpm_clock.dll debug/bpm_clock.dll.debug
             debug/nivo_panel_switch_6.kxm.debug nivo_panel_switch_6.kxm tools/kxhost.exe)
list(TRANSFORM expected PREPEND "${name}/")
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "the zip holds\n  ${found}\nin place of\n  ${expected}")
endif()
file(STRINGS "${unpacked}/${name}/SHA256SUMS" sums)
list(LENGTH sums sum_count)
if(NOT sum_count EQUAL 6)
  message(FATAL_ERROR "SHA256SUMS has ${sum_count} lines, not one per file")
endif()
foreach(line IN LISTS sums)
  if(NOT line MATCHES "^([0-9a-f]+)  (.+)$")
    message(FATAL_ERROR "SHA256SUMS: '${line}' is not a sum and a file")
  endif()
  file(SHA256 "${unpacked}/${name}/${CMAKE_MATCH_2}" actual)
  if(NOT actual STREQUAL CMAKE_MATCH_1)
    message(FATAL_ERROR "SHA256SUMS: ${CMAKE_MATCH_2} has the sum ${actual}")
  endif()
endforeach()
file(READ "${unpacked}/${name}/README.txt" readme)
if(NOT readme MATCHES "Karvex modules ${version} for Windows" OR NOT readme MATCHES "Windows XP SP3")
  message(FATAL_ERROR "README.txt names neither the version nor the minimum Windows")
endif()
# kxhost.exe is one file too: a console program that imports only what every Windows has.
find_program(objdump NAMES i686-w64-mingw32-objdump REQUIRED)
execute_process(COMMAND "${objdump}" -p "${unpacked}/${name}/tools/kxhost.exe"
                OUTPUT_VARIABLE headers RESULT_VARIABLE status)
string(REGEX MATCHALL "DLL Name: [^\n]+" imported "${headers}")
if(NOT status EQUAL 0 OR NOT headers MATCHES "Subsystem[ \t]+0+3[ \t]" OR
   NOT imported STREQUAL "DLL Name: KERNEL32.dll;DLL Name: msvcrt.dll")
  message(FATAL_ERROR "tools/kxhost.exe: not a console program importing only KERNEL32.dll and "
                      "msvcrt.dll: ${imported}")
endif()
file(REMOVE_RECURSE "${unpacked}")

# The Debian package: what it declares, then what it holds.
execute_process(COMMAND dpkg-deb -I "${debs}" OUTPUT_VARIABLE info RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -I ${debs} failed")
endif()
foreach(field "Package: karvex-modules" "Version: ${version}" "Architecture: i386"
              "Recommends: gnuplot-nox")
  if(NOT info MATCHES "\n ${field}\n")
    message(FATAL_ERROR "the .deb does not declare '${field}':\n${info}")
  endif()
endforeach()
if(NOT info MATCHES "\n Depends: ([^\n]+)")
  message(FATAL_ERROR "the .deb declares no dependencies:\n${info}")
endif()
set(depends "${CMAKE_MATCH_1}")
# kxhost reads and writes WAV files through libsndfile; both kxhost and the plug-ins link
# the C and C++ libraries.
foreach(library libc6 libsndfile1 libstdc\\+\\+6 libgcc-s1)
  if(NOT depends MATCHES "(^|, )${library} \\(>= [^)]+\\)")
    message(FATAL_ERROR "the .deb does not depend on ${library} with a version: ${depends}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -c "${debs}" OUTPUT_VARIABLE contents RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c ${debs} failed")
endif()
foreach(file bin/kxhost lib/karvex/bpm_clock.so lib/karvex/nivo_panel_switch_6.kxm
             lib/karvex/.debug/bpm_clock.so.debug lib/karvex/.debug/nivo_panel_switch_6.kxm.debug
             share/man/man1/kxhost.1 lib/cmake/KarvexModules/KarvexModulesConfig.cmake
             lib/cmake/KarvexModules/KxPlugin.cmake lib/cmake/KarvexModules/i386-linux.cmake
             lib/libkx_single_part.a lib/libkx_split.a lib/libkx_host_run.a
             include/karvex_modules/common/boundary.h
             include/karvex_modules/single_part/module_base.h
             share/karvex_modules/examples/gain/CMakeLists.txt)
  string(REPLACE "+" "\\+" pattern "./usr/${file}")
  string(REPLACE "." "\\." pattern "${pattern}")
  if(NOT contents MATCHES " ${pattern}\n")
    message(FATAL_ERROR "the .deb does not hold /usr/${file}")
  endif()
endforeach()
if(contents MATCHES "gtest|gmock|/tests/")
  message(FATAL_ERROR "the .deb holds files of the tests:\n${contents}")
endif()
get_filename_component(zip_file "${zips}" NAME)
get_filename_component(deb_file "${debs}" NAME)
message(STATUS "${zip_file} and ${deb_file} checked; the .deb depends on ${depends}")
