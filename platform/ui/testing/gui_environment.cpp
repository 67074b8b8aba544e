// Starts the wx application once per test binary, from the GoogleTest environment, so that
// listing the tests (done at build time, without a display) never touches GTK.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "platform/ui/assert_log.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/testing/stuck_watch.h"

namespace pelmaris::ui::testing {
namespace {

std::string& Home() {
  static std::string home;
  return home;
}

int& AssertCount() {
  static int count = 0;
  return count;
}

// Every binary starts from empty settings, caches and runtime folders.
void MakeFreshFolders() {
  char pattern[] = "/tmp/pelmaris-gui-XXXXXX";
  const char* made = mkdtemp(pattern);
  ASSERT_NE(made, nullptr);
  Home() = made;
  const std::pair<const char*, const char*> folders[] = {
      {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},       {"XDG_CACHE_HOME", "cache"},
      {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "runtime"},
  };
  for (const auto& [variable, folder] : folders) {
    const std::filesystem::path path = std::filesystem::path(Home()) / folder;
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    setenv(variable, path.c_str(), 1);
  }
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
}

// The application of a test binary: nothing starts by itself, boxes answer from the queue.
class TestApp : public CWinAppEx {
 public:
  bool InitInstance() override { return true; }
};

class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    MakeFreshFolders();
    static char name[] = "gui_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    wxApp::SetInstance(new TestApp);
    ASSERT_TRUE(wxEntryStart(argc, argv)) << "the toolkit did not start (is DISPLAY set?)";
    ASSERT_TRUE(wxTheApp->CallOnInit());
    CWinAppEx::Get()->GetUiServices().SetTestMode(true);
    SetAssertObserver([](const wxString& message) {
      ++AssertCount();
      ADD_FAILURE() << "wx assertion: " << message.utf8_str().data();
    });
    wxTheApp->SetExitOnFrameDelete(false);
    loop_ = new wxGUIEventLoop;
    wxEventLoopBase::SetActive(loop_);
    StuckWatch::Start();
  }

  void TearDown() override {
    for (wxWindow* top : wxTopLevelWindows) top->Destroy();
    Pump(50);
    std::error_code ignored;  // a leftover file in a temporary folder harms nobody
    std::filesystem::remove_all(Home(), ignored);
  }

 private:
  wxGUIEventLoop* loop_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

std::string TestHome() { return Home(); }

WindowedUiServices& Boxes() { return CWinAppEx::Get()->GetUiServices(); }

int TakeAssertCount() {
  const int count = AssertCount();
  AssertCount() = 0;
  return count;
}

}  // namespace pelmaris::ui::testing
