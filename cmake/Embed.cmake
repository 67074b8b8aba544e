# pelmaris_embed(<target> NAMESPACE <ns> FILES <file>...)
# Turns each file into a byte array and a lookup by file name, compiled into <target>.
# The generated header declares: std::span<const unsigned char> <ns>::Find(std::string_view name).
function(pelmaris_embed target)
  cmake_parse_arguments(EMB "" "NAMESPACE" "FILES" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded_${target})
  set(out_cpp ${out_dir}/${target}_resources.cpp)
  set(out_h ${out_dir}/${target}_resources.h)
  set(abs_files)
  foreach(f IN LISTS EMB_FILES)
    get_filename_component(abs ${f} ABSOLUTE)
    list(APPEND abs_files ${abs})
  endforeach()
  # "|" carries the list through the command line, where ";" would split the command.
  string(REPLACE ";" "|" files_arg "${abs_files}")
  add_custom_command(
    OUTPUT ${out_cpp} ${out_h}
    COMMAND ${CMAKE_COMMAND} -DOUT_CPP=${out_cpp} -DOUT_H=${out_h} -DNS=${EMB_NAMESPACE}
            "-DFILES=${files_arg}" -P ${PROJECT_SOURCE_DIR}/cmake/EmbedGenerate.cmake
    DEPENDS ${abs_files} ${PROJECT_SOURCE_DIR}/cmake/EmbedGenerate.cmake
    COMMENT "Embedding resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out_cpp} ${out_h})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
