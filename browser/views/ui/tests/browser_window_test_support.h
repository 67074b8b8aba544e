#pragma once
// Shared by the browser's windowed tests: the main window on a document, its panes, the
// ribbon's drop-down menus, and the workbook an export writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "browser/document/CommandIds.h"
#include "browser/document/tests/browser_test_support.h"
#include "browser/views/TopTenDlg.h"
#include "browser/views/ui/DialogWindows.h"
#include "browser/views/ui/MainFrame.h"
#include "browser/views/ui/ScreenMetrics.h"
#include "browser/views/ui/TableView.h"
#include "browser/views/ui/WaitDlg.h"
#include "platform/core/folders.h"
#include "platform/core/process.h"
#include "platform/data/script_objects.h"
#include "platform/olap/adomd_registration.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/windowed_ui_services.h"
#include "platform/ui/wx_text.h"

namespace browser_window_test {

namespace fs = std::filesystem;
using pelmaris::ui::testing::PopupItem;
using pelmaris::ui::testing::PumpUntil;

inline std::string PageText(pelmaris::ui::HtmlPane& pane) {
  return pane.RunScript("document.body.innerText").value_or("").utf8_string();
}

inline bool PageHas(pelmaris::ui::HtmlPane& pane, const std::string& text) {
  return PumpUntil([&] { return PageText(pane).find(text) != std::string::npos; }, 15000);
}

// Icons still loading move the links about: wait for them before clicking by position.
inline bool ImagesLoaded(pelmaris::ui::HtmlPane& pane) {
  return PumpUntil([&] {
    return pane.RunScript("Array.prototype.every.call(document.images,function(i){return i.complete;})?'1':'0'")
               .value_or("") == "1";
  }, 15000);
}

// The href of one of the panes' link commands.
inline wxString Href(const char16_t* page, const char16_t* command, const CString& value) {
  return pelmaris::ui::ToWx(CString(page) + u"#" + command + u"=" + CPelmarisReaderDoc::EncodeLinkValue(value));
}

// The text of one part of an .xlsx package (unzip prints it); empty when it is missing.
inline std::string PackagePart(const fs::path& workbook, const std::string& part) {
  const fs::path out = workbook.parent_path() / "part.txt";
  pelmaris::core::ProcessOptions options;
  options.argv = {u"/usr/bin/unzip", u"-p", CString(workbook.string()), CString(part)};
  options.stdout_file = CString(out.string());
  pelmaris::core::Process unzip;
  if (!unzip.Start(options) || unzip.Wait() != 0) return {};
  return browser_test::ReadBytes(out);
}

class BrowserWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pelmaris::data::RegisterScriptObjects();
    pelmaris::olap::RegisterScriptObjects();
    RegisterBrowserDialogWindows();
    InstallWaitDialog();
    InstallScreenMetrics();
  }
  // A stub desktop opener first on PATH: an export never reaches the machine's own browser.
  void SetUp() override {
    Services().ClearMessages();
    old_path_ = std::getenv("PATH");
    fs::create_directories(opener_folder_ / "bin");
    ::setenv("PATH", ((opener_folder_ / "bin").string() + ":" + old_path_).c_str(), 1);
    InstallOpener("exit 0");
  }
  void TearDown() override {
    Close();
    ::setenv("PATH", old_path_.c_str(), 1);
  }

  // The stub opener: runs `body` with the file as $1.
  void InstallOpener(const std::string& body) {
    const fs::path opener = opener_folder_ / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(opener, fs::perms::owner_all);
  }

  static pelmaris::ui::WindowedUiServices& Services() { return pelmaris::ui::CWinAppEx::Get()->GetUiServices(); }
  static std::vector<CString> Messages() {
    std::vector<CString> texts;
    for (const auto& message : Services().GetMessages()) texts.push_back(message.text);
    return texts;
  }

  // The main window on a fresh document of the cube (none: an empty window).
  CMainFrame& Open(const CString& cube) {
    doc_ = std::make_unique<CPelmarisReaderDoc>();
    InstallTopTenDialog(*doc_);
    if (!cube.IsEmpty()) {
      EXPECT_TRUE(doc_->OnOpenDocument(cube));
      doc_->SetPathName(cube, false);
    }
    frame_ = new CMainFrame(*doc_);
    frame_->InitialUpdateFrame(true);
    pelmaris::ui::testing::ShowAndWait(frame_);
    return *frame_;
  }
  void Close() {
    if (!frame_) return;
    frame_->Destroy();
    frame_ = nullptr;
    pelmaris::ui::testing::Pump(50);
  }

  pelmaris::ui::HtmlPane& FieldList() { return frame_->GetProjectView().GetPane(); }
  pelmaris::ui::HtmlPane& Grid() { return static_cast<CTableView*>(frame_->GetResultView(1))->GetPane(); }

  // Opens the drop-down of a ribbon button and picks the item whose label is `pick` (none:
  // closes it); the items seen.
  std::vector<PopupItem> Menu(UINT button_id, const wxString& pick = wxString()) {
    pelmaris::ui::CMFCRibbonBar1& ribbon = frame_->GetRibbon();
    const wxRect rect = ribbon.GetButtonRect(static_cast<int>(button_id));
    wxWindow* bar = ribbon.FindButtonBar(static_cast<int>(button_id));
    return pelmaris::ui::testing::InPopup(
        [&] { pelmaris::ui::testing::Click(bar, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)); },
        [&pick](const std::vector<PopupItem>& items) {
          for (std::size_t item_idx = 0; item_idx < items.size(); ++item_idx) {
            if (!pick.empty() && items[item_idx].label == pick) return static_cast<int>(item_idx);
          }
          return -1;
        });
  }

  // Runs "Export to Excel" from the ribbon and returns the workbook the script host wrote.
  fs::path ExportFromTheWindow() {
    const fs::path temp = fs::path(pelmaris::core::GetLocalAppDataFolder().ToUtf8()) / "Pelmaris" / "Temp";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(temp, error)) {
      if (entry.path().extension() == ".xlsx") fs::remove(entry.path());
    }
    Menu(ID_EXCEL, "Export to Excel");
    fs::path written;
    PumpUntil([&] {
      for (const auto& entry : fs::directory_iterator(temp, error)) {
        if (entry.path().extension() == ".xlsx") written = entry.path();
      }
      return !written.empty();
    }, 20000);
    return written;
  }

  std::unique_ptr<CPelmarisReaderDoc> doc_;
  CMainFrame* frame_ = nullptr;

 private:
  browser_test::TempFolder opener_folder_;
  std::string old_path_;
};

}  // namespace browser_window_test
