# wxWidgets targets: every wx include costs seconds, so they share one precompiled header.
# pelmaris_use_wx(<target>) links wx and reuses the precompiled header of pelmaris_wx_pch.
function(pelmaris_use_wx target)
  if(NOT TARGET pelmaris_wx_pch)
    find_package(wxWidgets REQUIRED COMPONENTS webview propgrid ribbon stc aui html adv core base)
    add_library(pelmaris_wx_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/wx_pch.cpp)
    target_include_directories(pelmaris_wx_pch PUBLIC ${wxWidgets_INCLUDE_DIRS})
    target_compile_definitions(pelmaris_wx_pch PUBLIC ${wxWidgets_DEFINITIONS})
    target_compile_options(pelmaris_wx_pch PUBLIC ${wxWidgets_CXX_FLAGS})
    target_link_libraries(pelmaris_wx_pch PUBLIC ${wxWidgets_LIBRARIES})
    target_precompile_headers(pelmaris_wx_pch PUBLIC <wx/wx.h>)
  endif()
  target_link_libraries(${target} PRIVATE pelmaris_wx_pch)
  # The header is compiled -fPIC (a library); an executable compiled -fPIE could not use it
  # and would silently parse wx again for every source file.
  get_target_property(target_type ${target} TYPE)
  if(target_type STREQUAL "EXECUTABLE")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
  target_precompile_headers(${target} REUSE_FROM pelmaris_wx_pch)
endfunction()
