// The designer's services as each start makes them: the windowed start's application provides
// every one, the real open-file dialog among them; an unattended build's documents lack
// exactly those that need a window, and reaching one is an error that names it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "designer/app/MyCommandLineInfo.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/shell/DiagramDialogHooks.h"
#include "designer/shell/HeadlessDesignerServices.h"
#include "designer/shell/ui/TarnwickApp.h"
#include "designer/textfiles/TextFileChooser.h"
#include "platform/core/service.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;
using pelmaris::core::MissingService;

// The application object as the windowed start builds it. The test binary's own application
// stays the toolkit's: building another one would take its place.
class WindowedApp {
 public:
  explicit WindowedApp(const std::vector<CString>& arguments) {
    CMyCommandLineInfo info;
    ParseCommandLine(info, arguments);
    wxAppConsole* running = wxApp::GetInstance();
    app_ = std::make_unique<CTarnwickApp>(info);
    wxApp::SetInstance(running);
  }
  ~WindowedApp() {
    wxAppConsole* running = wxApp::GetInstance();
    app_.reset();
    wxApp::SetInstance(running);
  }
  CTarnwickApp& operator*() const { return *app_; }
  CTarnwickApp* operator->() const { return app_.get(); }

 private:
  std::unique_ptr<CTarnwickApp> app_;
};

TEST(StartupServices, WindowedStartProvidesEveryServiceToItsDocuments) {
  WindowedApp app({u"sales.cubproj"});
  EXPECT_EQ(app->GetServices().Missing(), std::vector<std::string>{});
  // Its documents, opened in the test binary's application.
  pelmaris::ui::CWinAppEx* running = pelmaris::ui::CWinAppEx::Get();
  running->AddDocTemplate(CTarnwickApp::MakeDocTemplate(app->GetServices()));
  auto* doc = static_cast<CTarnwickDoc*>(running->GetDocTemplate()->OpenDocumentFile(CString(), false));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(&doc->Services(), &app->GetServices());
  doc->SetModifiedFlag(false);
  running->AddDocTemplate(nullptr);
  ui_testing::Pump(50);
}

TEST(StartupServices, WindowedTextFileChooserIsTheToolkitsOpenDialog) {
  WindowedApp app({});
  bool shown = false;
  ui_testing::WhenStandardDialog([&shown](wxRect rect) {
    shown = true;
    ui_testing::Pump(300);
    ui_testing::PressKeyAt(rect, WXK_ESCAPE);
  });
  const std::optional<CStringArray> chosen = app->GetServices().chooseTextFiles(TextFileChoice{});
  EXPECT_TRUE(shown);
  EXPECT_FALSE(chosen.has_value());  // Escape cancels
}

TEST(StartupServices, UnattendedBuildLacksExactlyTheWindowedServices) {
  CDesignerServices services;
  FillHeadlessDesignerServices(services);
  EXPECT_EQ(services.Missing(),
            (std::vector<std::string>{"chooseSourceFiles", "chooseTextFiles", "transformFieldDialog"}));
  CTarnwickDoc doc;
  doc.UseServices(services);
  doc.AddDefaultQuery();
  try {
    doc.OnLinkTextFiles();
    ADD_FAILURE() << "the link asked nobody for its files";
  } catch (const MissingService& missing) {
    EXPECT_NE(std::string(missing.what()).find("chooseTextFiles"), std::string::npos) << missing.what();
  }
  CTransformFieldRequest request;
  EXPECT_THROW(doc.Services().transformFieldDialog(request), MissingService);
}

}  // namespace
