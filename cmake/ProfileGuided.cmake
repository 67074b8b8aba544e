# Profile-guided builds (GCC). An interpreter's time goes to a few hot paths whose branches
# the compiler cannot rank on its own; a training run tells it which they are. The library is
# compiled once with counters into a training copy, a training script runs on that copy, and
# the library proper is compiled with the counts. The code, and so the behaviour, is the same;
# only its layout and inlining change.
include(CMakeDependentOption)
cmake_dependent_option(PELMARIS_PGO "Optimise the script engine with the profile of a training run (GCC)" ON
  "CMAKE_CXX_COMPILER_ID STREQUAL GNU" OFF)

# pelmaris_profile_guided(<library> <training library> <script host> <training script>)
# The training library is compiled from the library's sources; the script host links it and
# runs the training script, which gets a scratch folder as its argument. Called from a folder
# of its own below the library's: the library's sources wait for the training there, and the
# training copy's, the same files, must not.
function(pelmaris_profile_guided library training_library program script)
  set(profile_dir ${CMAKE_CURRENT_BINARY_DIR}/profile)
  # Counts are filed under the compiler's name for the object, and functions of one file are
  # told apart by it too: both copies name their objects alike.
  set(object_names -dumpdir ${library}/)
  target_compile_options(${training_library} PRIVATE
    -fprofile-generate=${profile_dir} -fprofile-update=single ${object_names})
  target_link_options(${program} PRIVATE -fprofile-generate)
  # Counts add up over runs: each training starts from none.
  add_custom_command(OUTPUT ${profile_dir}/trained
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${profile_dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${profile_dir}
    COMMAND $<TARGET_FILE:${program}> //nologo ${script} ${profile_dir}
    COMMAND ${CMAKE_COMMAND} -E touch ${profile_dir}/trained
    DEPENDS ${program} ${script}
    COMMENT "Training ${library} for its profile-guided build"
    VERBATIM)
  add_custom_target(${library}_profile DEPENDS ${profile_dir}/trained)
  target_compile_options(${library} PRIVATE
    -fprofile-use=${profile_dir} -fprofile-partial-training -Wno-missing-profile ${object_names})
  # Only the library's own objects wait for the counts. (add_dependencies would hold back every
  # object of every target that links the library, until the training had run.)
  get_target_property(sources ${library} SOURCES)
  set_source_files_properties(${sources} TARGET_DIRECTORY ${library}
    PROPERTIES OBJECT_DEPENDS ${profile_dir}/trained)
endfunction()
