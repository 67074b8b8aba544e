#include "platform/core/ui_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pelmaris::core {
namespace {

TEST(UiServicesTest, DefaultAnswersFollowTheDefaultButton) {
  const struct {
    unsigned style;
    int expected;
  } kRows[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_ICONINFORMATION, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first one
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.style);
    EXPECT_EQ(DefaultMessageBoxAnswer(row.style), row.expected);
  }
}

TEST(UiServicesTest, HeadlessLogsEveryMessageAndAnswersFromTheQueue) {
  HeadlessUiServices services;
  std::vector<std::string> log;
  services.SetLogSink([&](std::string_view entry) { log.emplace_back(entry); });
  services.QueueAnswer(IDNO);
  EXPECT_EQ(services.MessageBox(u"Overwrite?", u"Tarnwick", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(services.MessageBox(u"Overwrite?", u"Tarnwick", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(services.MessageBox(u"Could not create the following temporary directory :\n/x", u"Tarnwick", MB_OK), IDOK);

  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "Tarnwick (question): Overwrite? -> No");
  EXPECT_EQ(log[2], "Tarnwick (message): Could not create the following temporary directory :\n/x");
  std::vector<HeadlessUiServices::Message> messages = services.GetMessages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1].answer, IDYES);
  EXPECT_EQ(messages[2].style, MB_OK);
}

TEST(UiServicesTest, LogFileCollectsMessagesOfAnUnattendedRun) {
  char pattern[] = "/tmp/ui_services_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::filesystem::path log = std::filesystem::path(pattern) / "run.log";
  std::ofstream(log) << "started\r\n";
  HeadlessUiServices services;
  services.SetLogFile(CString(log.string()));
  services.MessageBox(u"Report failed", u"dashboard", MB_ICONERROR);
  std::ifstream in(log, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "started\r\ndashboard (error): Report failed\r\n");
  std::filesystem::remove_all(pattern);
}

TEST(UiServicesTest, CurrentInstanceAndMfcHelpers) {
  HeadlessUiServices services;
  services.SetLogSink([](std::string_view) {});
  UiServices::SetCurrent(&services);
  UiServices::SetApplicationName(u"Brisova");
  services.QueueAnswer(IDCANCEL);
  EXPECT_EQ(AfxMessageBox(u"Save changes?", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(services.GetMessages().at(0).caption, u"Brisova");
  {
    CWaitCursor outer;
    CWaitCursor inner;
    EXPECT_EQ(services.GetWaitCursorDepth(), 2);
  }
  EXPECT_EQ(services.GetWaitCursorDepth(), 0);
  EXPECT_TRUE(UiServices::Current().SetClipboardText(u"[Measures].[Unit Sales]"));
  EXPECT_EQ(services.GetClipboardText(), u"[Measures].[Unit Sales]");
  UiServices::SetCurrent(nullptr);
  EXPECT_EQ(&UiServices::Current(), &GetHeadlessUiServices());
}

}  // namespace
}  // namespace pelmaris::core
