# The release packages (tools/package makes both):
# - Windows: the target release_zip writes release/karvex-modules-VERSION-win32.zip into the
#   build folder: the two plug-ins, their debug files in debug/, kxhost.exe in tools/, a text
#   for host users and SHA256SUMS (package_zip.cmake);
# - Linux: CPack's Debian package of what `cmake --install` installs (kxhost, the plug-ins
#   with their debug files, the SDK with its CMake package, the manual page), under /usr.
set(kx_release_name "karvex-modules-${PROJECT_VERSION}")

if(WIN32)
  add_custom_target(release_zip
    COMMAND "${CMAKE_COMMAND}" -D "NAME=${kx_release_name}-win32" -D "VERSION=${PROJECT_VERSION}"
            -D "OUT=${CMAKE_BINARY_DIR}/release"
            -D "README=${PROJECT_SOURCE_DIR}/docs/windows-release.txt.in"
            -D "PLUGINS=$<TARGET_FILE:bpm_clock>|$<TARGET_FILE:nivo_panel_switch_6>"
            -D "TOOLS=$<TARGET_FILE:kxhost>"
            -P "${CMAKE_CURRENT_LIST_DIR}/package_zip.cmake"
    DEPENDS bpm_clock nivo_panel_switch_6 kxhost
    VERBATIM)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME karvex-modules)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Karvex modules maintainers <maintainers@karvex-modules.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Karvex modules: a tempo clock and a panel switch, kxhost, and the SDK to write modules")
set(CPACK_PACKAGE_DESCRIPTION
    "The 32-bit x86 Linux builds of the BPM Clock and the Nivo Panel Switch 6 modules for the
Karvex modular audio host; kxhost, a command-line host that describes, renders and
validates modules; and the SDK to build modules of one's own (headers, frameworks, host
library and the KarvexModules CMake package).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Every file is a 32-bit x86 one, whatever the building machine is.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The libraries kxhost and the plug-ins link, with their versions, as dpkg-shlibdeps finds
# them; building modules against the SDK needs a compiler for 32-bit x86 and CMake.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# kxhost render draws its picture with gnuplot, and says so when it is missing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS gnuplot-nox)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cmake (>= 3.25), ninja-build, g++-multilib, g++-mingw-w64-i686-posix")
include(CPack)
