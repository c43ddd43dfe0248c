# The installed module frameworks: find_package(KarvexModules CONFIG) in a module's own
# project, configured with the toolchain file beside this one (i386-linux.cmake or
# i686-windows.cmake), gives
#   KarvexModules::single_part  the single-part framework (ModuleBase, KX_MODULE_MAIN)
#   KarvexModules::split        the split framework (ProcessModuleBase, EditorModuleBase)
#   KarvexModules::host         the reference host library, to test a module as a host would:
#     ::host_run (loading and driving), ::host_probe (probes that wrap an instance: guarded
#     records, misaligned calls, block checks, answers in place of the host's),
#     ::host_isolate (child processes, Linux), ::host_describe (listing modules and pins) and
#     ::host_measure (pulse edges, beat tracks, scripted renders) one by one
#   kx_add_plugin(...)          the same function, with the same arguments, as in the repository
include("${CMAKE_CURRENT_LIST_DIR}/KarvexModulesTargets.cmake")

if(NOT TARGET KarvexModules::plugin_options)
  include("${CMAKE_CURRENT_LIST_DIR}/KxPluginFlags.cmake")
  add_library(KarvexModules::plugin_options INTERFACE IMPORTED)
  kx_set_plugin_flags(KarvexModules::plugin_options)
  set_property(TARGET KarvexModules::plugin_options PROPERTY INTERFACE_COMPILE_FEATURES cxx_std_20)
endif()
include("${CMAKE_CURRENT_LIST_DIR}/KxPlugin.cmake")
