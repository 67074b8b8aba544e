# pelmaris_test(<name> LABEL unit|gui|e2e|gui-e2e [LOCK <resource>] SOURCES ... LIBS ...)
# One GoogleTest binary; each test case becomes a ctest test with the label. Windowed tests
# (gui, gui-e2e) run through scripts/run-on-display. Tests holding the same LOCK never run at
# the same time (they write one shared file).
function(pelmaris_test name)
  cmake_parse_arguments(T "" "LABEL;LOCK" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    PELMARIS_FOODMART_DIR="${PELMARIS_FOODMART_DIR}"
    PELMARIS_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  # Tables of cases name only the fields a case sets; C++20 leaves the others at their defaults.
  target_compile_options(${name} PRIVATE -Wno-missing-field-initializers)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Each windowed test gets a display and a window manager of its own, so they run in parallel.
  if(T_LABEL MATCHES "^gui")
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/run-on-display)
  endif()
  set(properties LABELS ${T_LABEL})
  if(T_LOCK)
    list(APPEND properties RESOURCE_LOCK ${T_LOCK})
  endif()
  gtest_discover_tests(${name}
    PROPERTIES ${properties}
    DISCOVERY_TIMEOUT 60)
endfunction()

# pelmaris_gui_test_label(<out-var> <test-name>)
# The label of a windowed test: gui, or gui-e2e for a *_e2e_test (`-L gui` runs it, `-L e2e`
# selects it too).
function(pelmaris_gui_test_label out_var test_name)
  set(label gui)
  if(test_name MATCHES "_e2e_test$")
    set(label gui-e2e)
  endif()
  set(${out_var} ${label} PARENT_SCOPE)
endfunction()
