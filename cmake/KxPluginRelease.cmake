# What makes a plug-in file fit to ship, for kx_add_plugin: the same bytes from every build of
# the same sources, wherever its folder; the file stripped to its exports, its debug
# information beside it; and on Windows a version resource, a load that does no work, and
# nothing of a C runtime that a later Windows than XP SP3 would have to provide.

# The object that starts a DLL's C runtime, which the Windows link then names itself.
if(WIN32 AND NOT KX_DLL_STARTUP_OBJECT)
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=dllcrt2.o
                  OUTPUT_VARIABLE KX_DLL_STARTUP_OBJECT OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${KX_DLL_STARTUP_OBJECT}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not find its dllcrt2.o")
  endif()
  set(KX_DLL_STARTUP_OBJECT "${KX_DLL_STARTUP_OBJECT}" CACHE INTERNAL "")
endif()

# kx_plugin_release_link(<target>): the link of a plug-in that leaves no trace of when and
# where it ran.
function(kx_plugin_release_link target)
  if(WIN32)
    # No link time in the headers. The DLL starts with the C runtime's own startup object
    # only: the compiler's usual start and end files register the unwind tables with any
    # libgcc DLL already in the host's process, loading it once more, and a plug-in is
    # compiled without exceptions, so nothing would unwind through them.
    target_link_options(${target} PRIVATE "LINKER:--no-insert-timestamp" -nostartfiles
                        "${KX_DLL_STARTUP_OBJECT}")
  else()
    # The build id is a hash of the contents, the same for the same bytes.
    target_link_options(${target} PRIVATE "LINKER:--build-id=sha1")
  endif()
endfunction()

# kx_plugin_version_resource(<target> <file name> <description> <version>): the Windows
# version resource, whose file and product versions are the project's.
function(kx_plugin_version_resource target file_name description version)
  string(REGEX MATCHALL "[0-9]+" numbers "${version}")
  list(APPEND numbers 0 0 0 0)
  list(SUBLIST numbers 0 4 numbers)
  list(JOIN numbers "," binary_version)
  string(REPLACE "\"" "\"\"" description "${description}")
  set(resource "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
  # 0x40004: a Windows NT program; 2: a DLL; 0x409 and 1200: US English in UTF-16.
  file(CONFIGURE OUTPUT "${resource}" @ONLY CONTENT [[
1 VERSIONINFO
FILEVERSION @binary_version@
PRODUCTVERSION @binary_version@
FILEFLAGSMASK 0x3F
FILEFLAGS 0
FILEOS 0x40004
FILETYPE 2
FILESUBTYPE 0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "FileDescription", "@description@"
      VALUE "FileVersion", "@version@"
      VALUE "InternalName", "@target@"
      VALUE "OriginalFilename", "@file_name@"
      VALUE "ProductName", "@PROJECT_NAME@"
      VALUE "ProductVersion", "@version@"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
]])
  target_sources(${target} PRIVATE "${resource}")
endfunction()

# kx_plugin_split_debug(<target>): once linked, the debug information goes into
# .debug/<file>.debug beside the file (where gdb looks), and the file keeps only what its
# exports need, with a link naming the debug file and its checksum.
function(kx_plugin_split_debug target)
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "kx_add_plugin(${target}): no objcopy to split the debug information off")
  endif()
  set(file "$<TARGET_FILE:${target}>")
  # objcopy stamps a PE file it writes with the time, unless the time is given.
  set(objcopy "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=0 "${CMAKE_OBJCOPY}")
  set(debug_file "$<TARGET_FILE_DIR:${target}>/.debug/$<TARGET_FILE_NAME:${target}>.debug")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E make_directory "$<TARGET_FILE_DIR:${target}>/.debug"
    COMMAND ${objcopy} --only-keep-debug "${file}" "${debug_file}"
    COMMAND ${objcopy} --strip-all "--add-gnu-debuglink=${debug_file}" "${file}"
    VERBATIM)
endfunction()
