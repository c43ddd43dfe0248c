# Test programs of the Windows build run under Wine, in a Wine prefix of the build's own.
# Each program is one CTest test per shard rather than one per case: starting Wine costs
# far more than a case, and a failing case still shows by name in the test's output.
find_program(KX_WINE wine)
set(KX_WINE_ENVIRONMENT
  "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix"
  "WINEARCH=win32"
  "WINEDEBUG=-all"
  # No offer to install the .NET and HTML runtimes when the prefix is made.
  "WINEDLLOVERRIDES=mscoree,mshtml=")

# kx_add_skipped_test(<name> <reason>): a test that cannot run here, shown as skipped.
function(kx_add_skipped_test name reason)
  if(ARGC GREATER 2)
    message(FATAL_ERROR "kx_add_skipped_test(${name}): unknown arguments ${ARGN}")
  endif()
  add_test(NAME ${name} COMMAND "${CMAKE_COMMAND}" -E echo "skipped: ${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped: ")
endfunction()

if(KX_WINE)
  # Made once, before every test that runs a program in it.
  add_test(NAME WinePrefix COMMAND "${KX_WINE}" wineboot --init)
  set_tests_properties(WinePrefix PROPERTIES
    ENVIRONMENT "${KX_WINE_ENVIRONMENT}" FIXTURES_SETUP wine_prefix)
endif()

# kx_add_wine_test(<target> [SHARDS <n>]): the GoogleTest program <target> under Wine, its
# cases split into n shards (2 by default) that CTest runs side by side.
function(kx_add_wine_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SHARDS" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kx_add_wine_test(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SHARDS)
    set(arg_SHARDS 2)
  endif()
  if(NOT KX_WINE)
    kx_add_skipped_test(${target} "wine is not installed (tools/setup-machine installs it)")
    return()
  endif()
  math(EXPR last "${arg_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test "${target}.shard${shard}")
    add_test(NAME ${test} COMMAND "${KX_WINE}" "$<TARGET_FILE:${target}>" --gtest_brief=1)
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "${KX_WINE_ENVIRONMENT};GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${shard}"
      FIXTURES_REQUIRED wine_prefix)
  endforeach()
endfunction()
