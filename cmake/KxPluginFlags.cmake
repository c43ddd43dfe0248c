# kx_set_plugin_flags(<interface target>)
#
# What code that runs inside a plug-in is compiled with, in this build and in a module
# author's build against the installed package alike:
# - 32-bit x86 with SSE2 arithmetic and no contraction, so float and double operations stay
#   IEEE single and double (x87 extended precision or fused multiply-adds would move a
#   clock's edges by a sample);
# - no exceptions: nothing thrown may cross the host boundary;
# - the ordinary 16-byte stack alignment inside the plug-in: a 32-bit host keeps only 4 bytes
#   at its calls, so every function the host calls carries KX_ENTRY (common/boundary.h) and
#   realigns once there; the frameworks' entries do, and so whatever they call, the host's
#   callback included, runs aligned without realigning again;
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
    "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
  target_link_options(${target} INTERFACE -m32)
endfunction()
