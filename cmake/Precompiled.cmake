# Shared precompiled headers. A header is parsed once into a carrier library, and every target
# that includes it reuses the carrier's compiled form: most of a source file's compile time is
# otherwise spent parsing the same system headers again.

# The standard headers that nearly every test includes. (Not for the libraries: from a
# precompiled header, GCC 12 no longer keeps the standard headers' false -Warray-bounds alarms to
# itself at -O2.)
set(PELMARIS_TEST_STD_HEADERS
  <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <optional> <set>
  <sstream> <string> <string_view> <vector>)

# pelmaris_use_precompiled_header(<target> <carrier>)
# A later call replaces an earlier one: a target reuses one carrier.
function(pelmaris_use_precompiled_header target carrier)
  target_link_libraries(${target} PRIVATE ${carrier})
  # The carrier is compiled -fPIC (a library); an executable compiled -fPIE could not use its
  # header and would silently parse everything again for every source file.
  get_target_property(target_type ${target} TYPE)
  if(target_type STREQUAL "EXECUTABLE")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
  set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${carrier})
endfunction()
