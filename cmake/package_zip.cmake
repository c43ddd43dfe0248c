# Writes OUT/NAME.zip: in a folder NAME, the plug-ins of PLUGINS ('|' between them), their
# debug files (.debug/<file>.debug beside each) in debug/, README.txt from the template
# README (@VERSION@ filled in), the programs of TOOLS ('|' between them) in tools/, and
# SHA256SUMS of all of them, as `sha256sum -c` reads it.
string(REPLACE "|" ";" plugins "${PLUGINS}")
set(stage "${OUT}/${NAME}")
file(REMOVE_RECURSE "${stage}" "${OUT}/${NAME}.zip")
file(MAKE_DIRECTORY "${stage}/debug")

set(files)
foreach(plugin IN LISTS plugins)
  get_filename_component(folder "${plugin}" DIRECTORY)
  get_filename_component(name "${plugin}" NAME)
  file(COPY "${plugin}" DESTINATION "${stage}")
  file(COPY "${folder}/.debug/${name}.debug" DESTINATION "${stage}/debug")
  list(APPEND files "${name}" "debug/${name}.debug")
endforeach()
string(REPLACE "|" ";" tools "${TOOLS}")
foreach(tool IN LISTS tools)
  get_filename_component(name "${tool}" NAME)
  file(COPY "${tool}" DESTINATION "${stage}/tools")
  list(APPEND files "tools/${name}")
endforeach()
configure_file("${README}" "${stage}/README.txt" @ONLY NEWLINE_STYLE CRLF)
list(APPEND files README.txt)

set(sums "")
foreach(file IN LISTS files)
  file(SHA256 "${stage}/${file}" sum)
  string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE "${stage}/SHA256SUMS" "${sums}")

# The entries in a fixed order, each with the same time, so that the archive depends on the
# files only.
list(APPEND files SHA256SUMS)
list(TRANSFORM files PREPEND "${NAME}/")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${NAME}.zip" --format=zip
                        "--mtime=1980-01-02 00:00:00Z" ${files}
                WORKING_DIRECTORY "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot write ${OUT}/${NAME}.zip")
endif()
message(STATUS "${OUT}/${NAME}.zip")
