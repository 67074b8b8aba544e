# pelmaris_test(<program> LABEL unit|gui|e2e|gui-e2e [LOCK <resource>] SOURCES ... LIBS ...)
# A GoogleTest program; each test case becomes a ctest test with the label. Windowed tests
# (gui, gui-e2e) run through scripts/run-on-display. Tests holding the same LOCK never run at
# the same time (they write one shared file).
# A later call with the same program name adds its sources and libraries to the program: a
# folder's tests of one kind share one program, compiled as one source file. A test file costs
# mostly the headers and template instances it shares with its neighbours, and every program
# costs a link; and two test files that define one name clash at compile time, not silently.
function(pelmaris_test name)
  cmake_parse_arguments(T "" "LABEL;LOCK" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  set(kind "${T_LABEL}|${T_LOCK}")
  if(TARGET ${name})
    get_target_property(program_kind ${name} PELMARIS_TEST_KIND)
    if(NOT program_kind STREQUAL kind)
      message(FATAL_ERROR "pelmaris_test(${name}): label and lock ${kind} differ from the program's ${program_kind}")
    endif()
    target_sources(${name} PRIVATE ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS})
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES PELMARIS_TEST TRUE PELMARIS_TEST_KIND "${kind}"
    UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  pelmaris_use_precompiled_header(${name} pelmaris_test_pch)
  target_compile_definitions(${name} PRIVATE
    PELMARIS_FOODMART_DIR="${PELMARIS_FOODMART_DIR}"
    PELMARIS_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  pelmaris_test_compile_options(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # ctest starts the costliest tests first; the kind of test is the cost a fresh build folder,
  # with no timings of an earlier run, goes by: a long end-to-end test started last would hold
  # up the end of the run alone.
  set(cost_unit 1)
  set(cost_gui 5)
  set(cost_e2e 10)
  set(cost_gui-e2e 10)
  if(NOT DEFINED cost_${T_LABEL})
    message(FATAL_ERROR "pelmaris_test(${name}): unknown label ${T_LABEL}")
  endif()
  set(properties LABELS ${T_LABEL} COST ${cost_${T_LABEL}})
  # Each windowed test runs on a display with a window manager (scripts/run-on-display), which
  # scripts/test hands out as a ctest resource; without a resource spec, ctest ignores it.
  if(T_LABEL MATCHES "^gui")
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/run-on-display)
    list(APPEND properties RESOURCE_GROUPS display:1)
  endif()
  if(T_LOCK)
    list(APPEND properties RESOURCE_LOCK ${T_LOCK})
  endif()
  gtest_discover_tests(${name}
    PROPERTIES ${properties}
    DISCOVERY_TIMEOUT 60)
endfunction()

# pelmaris_test_compile_options(<target>)
# Test code is compiled for the compiler's speed, not its own: the code under test keeps its
# optimisation in its libraries, and the test programs are many.
function(pelmaris_test_compile_options target)
  # Tables of cases name only the fields a case sets; C++20 leaves the others at their defaults.
  # A test file is included into its program's one source file, and GCC then takes a fixture of
  # its anonymous namespace for one in a header, which other files could see twice: they cannot.
  target_compile_options(${target} PRIVATE -O0 -Wno-missing-field-initializers -Wno-subobject-linkage)
endfunction()

# pelmaris_test_pch: GoogleTest and the standard library, parsed once for every test program.
add_library(pelmaris_test_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_carrier.cpp)
target_link_libraries(pelmaris_test_pch PUBLIC GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
# Some libraries' flags carry -pthread, and a header compiled without it would not serve their tests.
target_compile_options(pelmaris_test_pch PUBLIC -pthread)
pelmaris_test_compile_options(pelmaris_test_pch)
target_precompile_headers(pelmaris_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${PELMARIS_TEST_STD_HEADERS})

# pelmaris_test_program(<out-var> <prefix> <label>)
# The program of a folder's tests with the label: <prefix>_tests for unit tests, else
# <prefix>_<label>_tests.
function(pelmaris_test_program out_var prefix label)
  set(program ${prefix}_tests)
  if(NOT label STREQUAL "unit")
    string(REPLACE "-" "_" kind ${label})
    set(program ${prefix}_${kind}_tests)
  endif()
  set(${out_var} ${program} PARENT_SCOPE)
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
