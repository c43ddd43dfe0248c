# kx_set_plugin_flags(<interface target>)
#
# What code that runs inside a plug-in is compiled with, in this build and in a module
# author's build against the installed package alike:
# - 32-bit x86 with SSE2 arithmetic and no contraction, so float and double operations stay
#   IEEE single and double (x87 extended precision or fused multiply-adds would move a
#   clock's edges by a sample);
# - no exceptions: nothing thrown may cross the host boundary;
# - a 32-bit host keeps only 4-byte stack alignment at its calls: plug-in code must not trust
#   16 bytes on entry. gcc (and the Windows cross compiler) then realigns every function that
#   needs more or calls out, so whatever the plug-in calls, the host's callback included, is
#   entered aligned; clang's flag does the same;
# - debug information, which the shipped file leaves in a debug file beside it
#   (kx_add_plugin), so that a crash in it can still be read;
# - no folder of the build in the objects: the source and build folders are named by
#   relative paths, so that two builds of the same sources give the same bytes.
function(kx_set_plugin_flags target)
  if(ARGC GREATER 1)
    message(FATAL_ERROR "kx_set_plugin_flags(${target}): unknown arguments ${ARGN}")
  endif()
  target_compile_options(${target} INTERFACE
    -m32 -msse2 -mfpmath=sse -ffp-contract=off -fno-exceptions -g
    # The last map that matches wins: the build folder may lie inside the source folder.
    "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=."
    $<$<CXX_COMPILER_ID:GNU>:-mincoming-stack-boundary=2>
    $<$<CXX_COMPILER_ID:Clang>:-mstackrealign>)
  target_link_options(${target} INTERFACE -m32)
endfunction()
