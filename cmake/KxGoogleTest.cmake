# GoogleTest is built from Debian's source package with the project's own 32-bit flags.
set(KX_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources")
if(NOT EXISTS "${KX_GOOGLETEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "GoogleTest sources not found at ${KX_GOOGLETEST_SOURCE}: "
                      "run tools/setup-machine (Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory("${KX_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
# gcc's -Wrestrict misreads a string append in gtest.cc (the streaming listener's URL
# encoding); the warning is about Debian's sources, not ours, so only that target is quiet.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(gtest PRIVATE -Wno-restrict)
endif()
include(GoogleTest)
