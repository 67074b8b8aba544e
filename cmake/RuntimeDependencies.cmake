# pelmaris_runtime_dependencies(<target> <program>...)
# The target starts the programs when it runs (a test runs them, a program hands on to them), so
# building the target builds them. Only its link waits for them: with add_dependencies, every
# object of the target would wait until the programs, and all they link, were built, and the
# test programs would compile one group after another instead of side by side.
function(pelmaris_runtime_dependencies target)
  # Ninja knows every file of the tree; a Makefile build knows only its own folder's.
  if(NOT CMAKE_GENERATOR MATCHES "Ninja")
    add_dependencies(${target} ${ARGN})
    return()
  endif()
  foreach(program IN LISTS ARGN)
    # A program may be defined later in the tree. A custom target waits by the file it makes,
    # where it names one (PELMARIS_RUNTIME_FILE).
    set(file $<TARGET_FILE:${program}>)
    if(TARGET ${program})
      get_target_property(type ${program} TYPE)
      if(type STREQUAL "UTILITY")
        get_target_property(file ${program} PELMARIS_RUNTIME_FILE)
      endif()
    endif()
    if(NOT file)
      add_dependencies(${target} ${program})
      continue()
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${file})
  endforeach()
endfunction()
