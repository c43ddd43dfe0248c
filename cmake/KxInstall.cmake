# The SDK that `cmake --install` puts into a prefix beside the tool and the plug-ins:
#   include/karvex_modules/{common,single_part,split,host}/  the headers
#   lib/libkx_single_part.a, lib/libkx_split.a,
#   lib/libkx_host_{run,probe,describe,measure,clock_analysis}.a (and on Linux lib/libkx_host_isolate.a)
#   lib/cmake/KarvexModules/  the package: find_package(KarvexModules CONFIG) gives the targets
#     KarvexModules::single_part, ::split, ::host_run, ::host_probe, ::host_isolate (Linux),
#     ::host_describe, ::host_measure, ::host_clock_analysis, ::host (all of them), ::common,
#     ::single_part_records, ::split_records and ::plugin_options, and
#     kx_add_plugin; the toolchain files of both platforms are beside it.
include(CMakePackageConfigHelpers)
set(kx_package_dir lib/cmake/KarvexModules)

set(kx_sdk_targets kx_common kx_single_part_records kx_split_records kx_single_part kx_split
                   kx_host_run kx_host_probe kx_host_describe kx_host_measure
                   kx_host_clock_analysis kx_host)
if(NOT WIN32)
  list(APPEND kx_sdk_targets kx_host_isolate)
endif()
foreach(target ${kx_sdk_targets})
  string(REGEX REPLACE "^kx_" "" export_name "${target}")
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name})
  add_library(KarvexModules::${export_name} ALIAS ${target})
endforeach()

# The validator stays inside kxhost: its headers would name a library that is not installed.
install(DIRECTORY common single_part split host DESTINATION include/karvex_modules
        FILES_MATCHING PATTERN "*.h" PATTERN "validate" EXCLUDE)
install(TARGETS ${kx_sdk_targets} EXPORT KarvexModulesTargets
        ARCHIVE DESTINATION lib)
# The two example modules, each a project of its own, to start a module from.
install(DIRECTORY examples/ DESTINATION share/karvex_modules/examples)
install(EXPORT KarvexModulesTargets NAMESPACE KarvexModules:: DESTINATION ${kx_package_dir})

write_basic_package_version_file(
  "${CMAKE_CURRENT_BINARY_DIR}/KarvexModulesConfigVersion.cmake"
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
  cmake/KarvexModulesConfig.cmake
  "${CMAKE_CURRENT_BINARY_DIR}/KarvexModulesConfigVersion.cmake"
  cmake/KxPlugin.cmake
  cmake/KxPluginFlags.cmake
  cmake/KxPluginRelease.cmake
  cmake/load_hook.cpp
  cmake/plugin_heap.cpp
  cmake/i386-flags.cmake
  cmake/i386-linux.cmake
  cmake/i686-windows.cmake
  DESTINATION ${kx_package_dir})
