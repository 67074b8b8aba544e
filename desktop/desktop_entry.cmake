# Run by `cmake --install`: makes the desktop entry of one program from its template, naming the
# program by its installed path. In: desktop_template, desktop_entry, desktop_program.
set(program "${CMAKE_INSTALL_PREFIX}/bin/${desktop_program}")
set(PELMARIS_EXEC "${program}")
# A path with blanks or other reserved characters is quoted as the desktop entry format says;
# a plain one is not, since some launchers (xdg-open's own) do not unquote.
if(program MATCHES "[^A-Za-z0-9_./+@,:-]")
  string(REPLACE "\\" "\\\\\\\\" quoted "${program}")
  foreach(character "\"" "`" "$")
    string(REPLACE "${character}" "\\\\${character}" quoted "${quoted}")
  endforeach()
  set(PELMARIS_EXEC "\"${quoted}\"")
endif()
configure_file("${desktop_template}" "${desktop_entry}" @ONLY)
