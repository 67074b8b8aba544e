#pragma once
// Windowed tests of the designer as its program runs: the application's document template with
// the windowed services, so that opening a project shows the main window over its document.
#include <gtest/gtest.h>

#include "designer/model/DesignerServices.h"
#include "designer/shell/ui/MainFrame.h"
#include "designer/shell/ui/TarnwickApp.h"
#include "designer/shell/ui/WindowedDesignerServices.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"

// A program of this build.
inline CString BinFile(const char16_t* name) { return CString(PELMARIS_BIN_DIR) + u"/" + name; }

class DesignerAppTest : public ::testing::Test {
 protected:
  // Installs the program's document template; recent_files > 0 loads the recent list first, as
  // the program does with that many entries.
  void StartDesigner(int recent_files = 0) {
    app_ = pelmaris::ui::CWinAppEx::Get();
    app_->GetUiServices().ClearMessages();
    if (recent_files > 0) app_->LoadStdProfileSettings(recent_files);
    FillWindowedDesignerServices(services_);
    app_->AddDocTemplate(CTarnwickApp::MakeDocTemplate(services_));
  }
  void TearDown() override {
    if (!app_) return;
    if (CTarnwickDoc* doc = Document()) doc->SetModifiedFlag(false);
    app_->AddDocTemplate(nullptr);
    pelmaris::ui::testing::Pump(50);
  }

  CMainFrame& Frame() const { return *static_cast<CMainFrame*>(app_->GetMainFrame()); }
  CTarnwickDoc* Document() const {
    return app_->GetDocTemplate() ? static_cast<CTarnwickDoc*>(app_->GetDocTemplate()->GetDocument()) : nullptr;
  }

  CDesignerServices services_;
  pelmaris::ui::CWinAppEx* app_ = nullptr;
};
