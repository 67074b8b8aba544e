# wxWidgets targets: every wx include costs seconds, so they share one precompiled header.
# pelmaris_use_wx(<target>) links wx and reuses the precompiled header of pelmaris_wx_pch, or
# for a test program that of pelmaris_wx_test_pch, which adds GoogleTest.

# The wx headers beyond <wx/wx.h> that many of our windows include.
set(PELMARIS_WX_HEADERS
  <wx/wx.h> <wx/listctrl.h> <wx/treectrl.h> <wx/stc/stc.h> <wx/clipbrd.h> <wx/display.h>
  <wx/graphics.h> <wx/notebook.h> <wx/artprov.h>)

function(pelmaris_use_wx target)
  if(NOT TARGET pelmaris_wx_pch)
    find_package(wxWidgets REQUIRED COMPONENTS webview propgrid ribbon stc aui html adv core base)
    add_library(pelmaris_wx_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_carrier.cpp)
    target_include_directories(pelmaris_wx_pch PUBLIC ${wxWidgets_INCLUDE_DIRS})
    target_compile_definitions(pelmaris_wx_pch PUBLIC ${wxWidgets_DEFINITIONS})
    target_compile_options(pelmaris_wx_pch PUBLIC ${wxWidgets_CXX_FLAGS})
    target_link_libraries(pelmaris_wx_pch PUBLIC ${wxWidgets_LIBRARIES})
    target_precompile_headers(pelmaris_wx_pch PRIVATE ${PELMARIS_WX_HEADERS})

    add_library(pelmaris_wx_test_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_carrier.cpp)
    target_link_libraries(pelmaris_wx_test_pch PUBLIC pelmaris_wx_pch pelmaris_test_pch)
    pelmaris_test_compile_options(pelmaris_wx_test_pch)
    target_precompile_headers(pelmaris_wx_test_pch PRIVATE
      ${PELMARIS_WX_HEADERS} <gtest/gtest.h> <gmock/gmock.h> ${PELMARIS_TEST_STD_HEADERS})
  endif()
  get_target_property(is_test ${target} PELMARIS_TEST)
  if(is_test)
    pelmaris_use_precompiled_header(${target} pelmaris_wx_test_pch)
  else()
    pelmaris_use_precompiled_header(${target} pelmaris_wx_pch)
  endif()
endfunction()
