#pragma once
// Shared by the browser's windowed tests: the program started as brisova starts, its main
// window's panes, the ribbon's drop-down menus, and the workbook an export writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "browser/document/CommandIds.h"
#include "browser/document/QueryWorker.h"
#include "browser/document/tests/browser_test_support.h"
#include "browser/views/ui/MainFrame.h"
#include "browser/views/ui/ReaderApp.h"
#include "browser/views/ui/TableView.h"
#include "platform/core/folders.h"
#include "platform/core/process.h"
#include "platform/core/tests/stub_opener.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/windowed_ui_services.h"
#include "platform/ui/wx_text.h"
#include "platform/core/tests/message_texts.h"

namespace browser_window_test {

namespace fs = std::filesystem;
using browser_test::PackagePart;
using pelmaris::ui::testing::PopupItem;
using pelmaris::ui::testing::PumpUntil;

// Ends at a set time, as a worker thread does.
class TimedWaitable : public Waitable {
 public:
  explicit TimedWaitable(std::chrono::milliseconds after) : end_(std::chrono::steady_clock::now() + after) {}
  bool WaitFor(std::chrono::milliseconds timeout) override {
    std::this_thread::sleep_until(std::min(std::chrono::steady_clock::now() + timeout, end_));
    return std::chrono::steady_clock::now() >= end_;
  }
  std::chrono::steady_clock::time_point End() const { return end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

inline std::string PageText(pelmaris::ui::HtmlPane& pane) { return pelmaris::ui::testing::PageText(pane).utf8_string(); }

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

// The application the last StartBrowser made; earlier ones are deleted when the next starts,
// the last one lives on with the toolkit (wx needs a running application to the end).
inline CReaderApp*& StartedApp() {
  static CReaderApp* app = nullptr;
  return app;
}

// Closes the started program's window and document; the application stays the running one.
inline void StopBrowser() {
  if (!StartedApp()) return;
  StartedApp()->AddDocTemplate(nullptr);
  pelmaris::ui::testing::Pump(50);
}

// Starts a fresh application of the program's own class with these command-line arguments,
// through the start-up brisova runs (boxes answer from the test queue). False when that
// start-up ends the program.
inline bool StartBrowser(std::vector<CString> arguments) {
  StopBrowser();
  delete StartedApp();
  StartedApp() = new CReaderApp(std::move(arguments));
  wxApp::SetInstance(StartedApp());
  StartedApp()->SetExitOnFrameDelete(false);
  StartedApp()->GetUiServices().SetTestMode(true);
  return StartedApp()->CallOnInit();
}

inline CMainFrame* StartedFrame() {
  return StartedApp() ? static_cast<CMainFrame*>(StartedApp()->GetMainFrame()) : nullptr;
}

inline CPelmarisReaderDoc* StartedDocument() {
  if (!StartedApp() || !StartedApp()->GetDocTemplate()) return nullptr;
  return static_cast<CPelmarisReaderDoc*>(StartedApp()->GetDocTemplate()->GetDocument());
}

// The main window of a program started with the cube (none: an empty window), on screen.
inline CMainFrame& StartBrowserWindow(const CString& cube) {
  std::vector<CString> arguments;
  if (!cube.IsEmpty()) arguments.push_back(cube);
  const bool started = StartBrowser(std::move(arguments));
  CMainFrame* frame = StartedFrame();
  if (!started || !frame) throw std::runtime_error("brisova did not start on " + cube.ToUtf8());
  pelmaris::ui::testing::ShowAndWait(frame);
  return *frame;
}

class BrowserWindowTest : public ::testing::Test {
 protected:
  // A stub desktop opener first on PATH: an export never reaches the machine's own browser.
  // The desktop's documents folder is one of the test's own, so that a workbook kept there
  // never lands in the machine's home.
  void SetUp() override {
    Services().ClearMessages();
    opener_.emplace(opener_folder_ / "bin");
    fs::create_directories(Documents());
    std::ofstream(fs::path(pelmaris::core::GetUserConfigFolder().ToUtf8()) / "user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"" << Documents().string() << "\"\n";
  }
  void TearDown() override {
    Close();
    opener_.reset();
  }

  static pelmaris::ui::WindowedUiServices& Services() { return pelmaris::ui::testing::Boxes(); }
  static std::vector<CString> Messages() {
    return pelmaris::testing::MessageTexts(Services());
  }

  // The program started on the cube (none: an empty window).
  CMainFrame& Open(const CString& cube) {
    frame_ = &StartBrowserWindow(cube);
    doc_ = StartedDocument();
    return *frame_;
  }
  void Close() {
    frame_ = nullptr;
    doc_ = nullptr;
    StopBrowser();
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

  // Runs "Export to Excel" from the ribbon and returns the workbook the script host wrote, in
  // the temporary folder, or in the documents folder once no program could open it.
  fs::path ExportFromTheWindow() {
    const fs::path temp = fs::path(pelmaris::core::GetLocalAppDataFolder().ToUtf8()) / "Pelmaris" / "Temp";
    std::error_code error;
    for (const fs::path& folder : {temp, Documents()}) {
      for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".xlsx") fs::remove(entry.path());
      }
    }
    Menu(ID_EXCEL, "Export to Excel");
    fs::path written;
    PumpUntil([&] {
      for (const fs::path& folder : {temp, Documents()}) {
        for (const auto& entry : fs::directory_iterator(folder, error)) {
          if (entry.path().extension() == ".xlsx") written = entry.path();
        }
      }
      return !written.empty();
    }, 20000);
    return written;
  }

  fs::path Documents() const { return opener_folder_ / "Documents"; }

  CPelmarisReaderDoc* doc_ = nullptr;
  CMainFrame* frame_ = nullptr;

  std::optional<pelmaris::testing::StubOpener> opener_;

 private:
  browser_test::TempFolder opener_folder_;
};

}  // namespace browser_window_test
