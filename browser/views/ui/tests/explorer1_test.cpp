// The scripted web browser control: ready state around loads, and the loaded page's body read
// and replaced.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "browser/views/ui/BrowserPages.h"
#include "platform/ui/explorer1.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::CExplorer1;
using pelmaris::ui::testing::Pump;
using pelmaris::ui::testing::PumpUntil;

TEST(Explorer1Test, ReadyStateAndBodyFollowTheLoads) {
  RegisterBrowserPages();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "explorer", wxDefaultPosition, wxSize(400, 300));
  auto& explorer = *new CExplorer1(frame, 1001, wxSize(400, 300), "brisova");
  pelmaris::ui::testing::ShowAndWait(frame);
  EXPECT_EQ(explorer.GetReadyState(), CExplorer1::READYSTATE_LOADING);
  EXPECT_FALSE(explorer.GetDocument().has_value());

  explorer.Navigate(u"res://brisova/HOME2.HTM");
  ASSERT_TRUE(PumpUntil([&] { return explorer.GetReadyState() == CExplorer1::READYSTATE_COMPLETE; }));
  ASSERT_TRUE(explorer.GetDocument().has_value());

  // Quotes, backslashes, line separators and markup reach the page as they are.
  const CString html = u"<p id=\"x\">a \"q\" &amp; \\ \u2028 line<br>\u00e9</p>";
  ASSERT_TRUE(explorer.GetDocument()->SetBodyHtml(html));
  EXPECT_EQ(explorer.GetDocument()->GetBodyHtml(), html);

  // A new load starts over: no document until it has finished.
  explorer.Navigate(u"res://brisova/HOME.HTM");
  EXPECT_EQ(explorer.GetReadyState(), CExplorer1::READYSTATE_LOADING);
  EXPECT_FALSE(explorer.GetDocument().has_value());
  ASSERT_TRUE(PumpUntil([&] { return explorer.GetReadyState() == CExplorer1::READYSTATE_COMPLETE; }));
  EXPECT_NE(explorer.GetDocument()->GetBodyHtml(), html);

  // The same page again is a reload, followed like any other load.
  ASSERT_TRUE(explorer.GetDocument()->SetBodyHtml(html));
  explorer.Navigate(u"res://brisova/HOME.HTM");
  EXPECT_EQ(explorer.GetReadyState(), CExplorer1::READYSTATE_LOADING);
  ASSERT_TRUE(PumpUntil([&] { return explorer.GetReadyState() == CExplorer1::READYSTATE_COMPLETE; }));
  EXPECT_NE(explorer.GetDocument()->GetBodyHtml(), html);
  frame->Destroy();
  Pump(50);
}

}  // namespace
