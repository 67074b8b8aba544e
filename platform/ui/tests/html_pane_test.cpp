#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <wx/frame.h>
#include <wx/sizer.h>

#include "platform/ui/html_pane.h"
#include "platform/ui/res_scheme.h"
#include "platform/ui/testing/gui_test.h"
#include "ui_gui_tests_resources.h"

namespace pelmaris::ui {
namespace {

using testing::ClickLink;
using testing::PumpUntil;
using testing::WaitLoaded;

TEST(SplitUrlTest, CutsBeforeDecoding) {
  struct Case {
    const char* url;
    const char* host;
    const char* path;
    const char* last;
    const char* fragment;
  };
  const Case cases[] = {
      {"res://tarnwick/DIMENSION.HTM", "tarnwick", "/DIMENSION.HTM", "DIMENSION.HTM", ""},
      {"res://tarnwick/a/b/Sales%20Cube", "tarnwick", "/a/b/Sales Cube", "Sales Cube", ""},
      {"res://t/cmd/A%2FB%23C%25D%26E#level=x%23y", "t", "/cmd/A/B#C%D&E", "A/B#C%D&E", "level=x#y"},
      {"res://t/x#a#b", "t", "/x", "x", "a#b"},
      {"about:blank", "", "blank", "blank", ""},
      {"res://T%41/", "TA", "/", "", ""},
      {"res://t/%zz%4", "t", "/%zz%4", "%zz%4", ""},
      {"res://t/%C3%A9t%C3%A9", "t", "/\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const UrlParts parts = SplitUrl(c.url);
    EXPECT_EQ(parts.host, wxString::FromUTF8(c.host));
    EXPECT_EQ(parts.path, wxString::FromUTF8(c.path));
    EXPECT_EQ(parts.last_segment, wxString::FromUTF8(c.last));
    EXPECT_EQ(parts.fragment, wxString::FromUTF8(c.fragment));
  }
}

class HtmlPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterResourceProgram("uitest", ui_test_resources::FindIgnoringCase);
    frame_ = new wxFrame(nullptr, wxID_ANY, "Panes", wxPoint(0, 0), wxSize(900, 500));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    first_ = new HtmlPane(frame_, wxID_ANY, "uitest");
    second_ = new HtmlPane(frame_, wxID_ANY, "UiTest");
    sizer->Add(first_, 1, wxEXPAND);
    sizer->Add(second_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    testing::ShowAndWait(frame_);
  }
  void TearDown() override {
    frame_->Destroy();
    testing::Pump(50);
  }

  static wxString Eval(HtmlPane& pane, const wxString& script) { return pane.RunScript(script).value_or("<failed>"); }

  wxFrame* frame_ = nullptr;
  HtmlPane* first_ = nullptr;
  HtmlPane* second_ = nullptr;
};

TEST_F(HtmlPaneTest, ResPagesAndImageLoadInTwoPanes) {
  first_->LoadResource("PAGE.HTM");
  second_->SetPage("<html><body><p id='p'>Set page</p><img id='dot' src='DOT.gif'></body></html>");
  ASSERT_TRUE(WaitLoaded(*first_));
  ASSERT_TRUE(WaitLoaded(*second_));
  for (HtmlPane* pane : {first_, second_}) {
    ASSERT_TRUE(PumpUntil([&] { return Eval(*pane, "String(document.getElementById('dot').complete)") == "true"; }));
    EXPECT_EQ(Eval(*pane, "String(document.getElementById('dot').naturalWidth)"), "1");
  }
  EXPECT_EQ(Eval(*first_, "document.title"), "First page");
  EXPECT_TRUE(second_->GetCurrentUrl().StartsWith("res://uitest/"));
  testing::Screenshot("html_pane_two_panes");
}

TEST_F(HtmlPaneTest, UnknownNameGivesNotFoundPage) {
  first_->LoadResource("MISSING.HTM");
  second_->LoadUrl("res://otherprogram/Page.htm");
  ASSERT_TRUE(WaitLoaded(*first_));
  ASSERT_TRUE(WaitLoaded(*second_));
  EXPECT_EQ(Eval(*first_, "document.title"), "404 Not Found");
  EXPECT_EQ(Eval(*second_, "document.title"), "404 Not Found");
}

// Addresses that WebKit writes otherwise than they were asked for (a folder climbed back out
// of, a blank and letters outside ASCII in a file's path) report their load, and a page asked
// for after the blank page, which the view also loads by itself, is not held up by it.
TEST_F(HtmlPaneTest, AddressesWebKitWritesOtherwiseReportTheirLoad) {
  first_->LoadUrl("about:blank");
  testing::Pump(300);
  first_->LoadUrl("about:blank");
  first_->LoadResource("PAGE.HTM");
  ASSERT_TRUE(WaitLoaded(*first_));
  EXPECT_EQ(Eval(*first_, "document.title"), "First page");

  std::string pattern = (std::filesystem::temp_directory_path() / "pelmaris-pane-XXXXXX").string();
  const std::filesystem::path folder = std::filesystem::path(mkdtemp(pattern.data())) / "\xC5\x81\xC3\xB3" "d\xC5\xBA \xC3\xB8";
  std::filesystem::create_directories(folder / "sub");
  std::ofstream(folder / "b c.htm") << "<html><head><title>File page</title></head></html>";
  first_->LoadUrl(wxString::FromUTF8("file://" + (folder / "sub" / ".." / "b c.htm").string()));
  EXPECT_TRUE(WaitLoaded(*first_));
  EXPECT_EQ(Eval(*first_, "document.title"), "File page");
  std::filesystem::remove_all(folder.parent_path());
}

TEST_F(HtmlPaneTest, OwnerVetoesItsLinksAndGetsDecodedPieces) {
  std::vector<NavigationRequest> seen;
  first_->SetNavigationHandler([&](const NavigationRequest& request) {
    seen.push_back(request);
    return request.parts.path.StartsWith("/cmd/");
  });
  first_->LoadResource("Page.htm");
  ASSERT_TRUE(WaitLoaded(*first_));
  const wxString page_url = first_->GetCurrentUrl();

  ASSERT_TRUE(ClickLink(*first_, "cmd/Sales%20%26%20Costs%2FQ1#level=Year%23"));
  ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen[0].parts.host, "uitest");
  EXPECT_TRUE(seen[0].url.EndsWith("/cmd/Sales%20%26%20Costs%2FQ1#level=Year%23")) << seen[0].url;
  EXPECT_EQ(seen[0].parts.last_segment, "Sales & Costs/Q1");
  EXPECT_EQ(seen[0].parts.fragment, "level=Year#");
  EXPECT_FALSE(seen[0].new_window);
  testing::Pump(300);
  EXPECT_EQ(first_->GetCurrentUrl(), page_url);
  EXPECT_EQ(Eval(*first_, "document.title"), "First page");

  ASSERT_TRUE(ClickLink(*first_, "cmd/new"));
  ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 2; }));
  EXPECT_TRUE(seen[1].new_window);
  EXPECT_EQ(seen[1].parts.last_segment, "new");

  ASSERT_TRUE(ClickLink(*first_, "SECOND.HTM"));
  ASSERT_TRUE(PumpUntil([&] { return Eval(*first_, "document.title") == "Second page"; }));
  EXPECT_EQ(seen.back().parts.last_segment, "SECOND.HTM");
}

// Loads asked for one right after the other (the page replaced before it arrived, the same
// address twice) end with exactly one loaded call, for the page asked for last.
TEST_F(HtmlPaneTest, BackToBackLoadsEndWithOneLoadedCallForTheLastPage) {
  int loaded = 0;
  first_->SetLoadedHandler([&] { ++loaded; });
  const auto page = [](const wxString& title) { return "<html><head><title>" + title + "</title></head></html>"; };
  for (int round = 0; round < 18; ++round) {
    SCOPED_TRACE(round);
    const int before = loaded;
    const wxString title = wxString::Format("Round %d", round);
    wxString expected = title;
    switch (round % 6) {
      case 0:
        first_->LoadResource("PAGE.HTM");
        first_->LoadResource("second.htm");
        expected = "Second page";
        break;
      case 1:
        first_->SetPage(page("Replaced"));
        first_->SetPage(page(title));
        break;
      case 2:
        first_->LoadResource("PAGE.HTM");
        first_->SetPage(page(title));
        break;
      case 3:
        first_->SetPage(page("Replaced"));
        first_->LoadResource("SECOND.HTM");
        expected = "Second page";
        break;
      case 4:
        for (int time = 0; time < 3; ++time) first_->LoadResource("SECOND.HTM");
        expected = "Second page";
        break;
      default:
        for (int time = 0; time < 3; ++time) first_->SetPage(page(wxString::Format("Replaced %d", time)));
        first_->SetPage(page(title));
    }
    ASSERT_TRUE(PumpUntil([&] { return loaded > before; }));
    EXPECT_FALSE(first_->IsLoading());
    EXPECT_EQ(Eval(*first_, "document.title"), expected);
    testing::Pump(100);
    EXPECT_EQ(loaded, before + 1);
  }
}

// The commit and finish of the page still shown, which wx names by the newest address asked
// for when they arrive late (the view's first blank page), are not the new page's.
TEST_F(HtmlPaneTest, LateEventsOfTheShownPageUnderTheNewAddressAreNotItsLoad) {
  first_->LoadResource("PAGE.HTM");
  ASSERT_TRUE(WaitLoaded(*first_));
  int loaded = 0;
  first_->SetLoadedHandler([&] { ++loaded; });
  first_->LoadResource("SECOND.HTM");
  wxWebView* view = first_->GetWebView();
  for (const wxEventType type : {wxEVT_WEBVIEW_NAVIGATED, wxEVT_WEBVIEW_LOADED}) {
    wxWebViewEvent late(type, view->GetId(), first_->ResUrl("SECOND.HTM"), "");
    late.SetEventObject(view);
    view->HandleWindowEvent(late);
  }
  EXPECT_EQ(loaded, 0);
  EXPECT_TRUE(first_->IsLoading());
  ASSERT_TRUE(PumpUntil([&] { return loaded > 0; }));
  EXPECT_EQ(Eval(*first_, "document.title"), "Second page");
  testing::Pump(100);
  EXPECT_EQ(loaded, 1);

  // The page's own request carries no fragment.
  first_->LoadResource("PAGE.HTM#part");
  ASSERT_TRUE(PumpUntil([&] { return loaded > 1; }));
  EXPECT_EQ(Eval(*first_, "document.title"), "First page");
}

// A page set while the one set before has committed but not finished (a picture still on its
// way): stopping the first reports an error under the same address, which is not the second's.
TEST_F(HtmlPaneTest, PageSetWhileTheLastOneFinishesReportsItsLoad) {
  // A local server that takes the picture's request and never answers.
  const int server = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(listen(server, 4), 0);
  ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);

  first_->LoadResource("PAGE.HTM");
  ASSERT_TRUE(WaitLoaded(*first_));
  int loaded = 0;
  first_->SetLoadedHandler([&] { ++loaded; });
  bool committed = false;
  first_->GetWebView()->Bind(wxEVT_WEBVIEW_NAVIGATED, [&](wxWebViewEvent& event) {
    committed = true;
    event.Skip();
  });
  first_->SetPage(wxString::Format("<html><body><img src='http://127.0.0.1:%d/never.png'></body></html>",
                                   ntohs(address.sin_port)));
  ASSERT_TRUE(PumpUntil([&] { return committed; }));
  testing::Pump(200);
  ASSERT_EQ(loaded, 0);
  first_->SetPage("<html><head><title>Set after</title></head></html>");
  EXPECT_TRUE(PumpUntil([&] { return loaded > 0; }));
  EXPECT_EQ(Eval(*first_, "document.title"), "Set after");
  testing::Pump(100);
  EXPECT_EQ(loaded, 1);
  close(server);
}

// A pane made and given its pages before its window is on screen, as a program's main window
// is at start-up, still reports the load: also when the same address is asked for again before
// WebKit has taken the first (a program's page set twice while it starts).
TEST(HtmlPaneStartTest, PagesAskedForBeforeTheWindowShowsReportTheirLoad) {
  RegisterResourceProgram("uitest", ui_test_resources::FindIgnoringCase);
  const auto set_page = [](HtmlPane& pane, const wxString& title) {
    pane.SetPage("<html><head><title>" + title + "</title></head></html>");
  };
  for (int run = 0; run < 6; ++run) {
    SCOPED_TRACE(run);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Start", wxPoint(0, 0), wxSize(600, 400));
    auto* pane = new HtmlPane(frame, wxID_ANY, "uitest");
    int loaded = 0;
    pane->SetLoadedHandler([&] { ++loaded; });
    pane->LoadResource("PAGE.HTM");
    wxString expected = "Second page";
    switch (run % 3) {
      case 0:
        pane->LoadResource("SECOND.HTM");
        break;
      case 1:
        set_page(*pane, "Set page");
        expected = "Set page";
        break;
      default:
        pane->LoadResource("BLANK.HTM");
        set_page(*pane, "Set first");
        set_page(*pane, "Set again");
        pane->LoadResource("SECOND.HTM");
        pane->LoadResource("SECOND.HTM");
    }
    frame->Show();
    EXPECT_TRUE(PumpUntil([&] { return loaded > 0; }));
    EXPECT_FALSE(pane->IsLoading());
    EXPECT_EQ(pane->RunScript("document.title").value_or(""), expected);
    testing::Pump(100);
    EXPECT_EQ(loaded, 1);
    frame->Destroy();
    testing::Pump(50);
  }
}

}  // namespace
}  // namespace pelmaris::ui
