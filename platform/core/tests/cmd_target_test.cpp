#include "platform/core/cmd_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/wnd_ref.h"

namespace {

constexpr UINT kShared = 100;
constexpr UINT kOnlyDocument = 101;
constexpr UINT kNobody = 102;
constexpr UINT kRangeFirst = 200;
constexpr UINT kRangeLast = 205;
constexpr UINT kCustomMessage = WM_USER + 12;

class Target : public CCmdTarget {
 public:
  explicit Target(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

  void Handle(UINT id) {
    ON_COMMAND(id, [this, id] { log_->push_back(name_ + ":" + std::to_string(id)); });
  }
  void HandleRange() { ON_COMMAND_RANGE(kRangeFirst, kRangeLast, &Target::OnRange); }
  void UpdateCheck(UINT id, int check) {
    ON_UPDATE_COMMAND_UI(id, [check](CCmdUI& ui) {
      ui.Enable(check != 0);
      ui.SetCheck(check);
    });
  }
  void HandleMessage() { ON_MESSAGE(kCustomMessage, &Target::OnCustom); }

 private:
  void OnRange(UINT id) { log_->push_back(name_ + ":range:" + std::to_string(id)); }
  LRESULT OnCustom(WPARAM w_param, LPARAM l_param) {
    log_->push_back(name_ + ":message:" + std::to_string(w_param) + "," + std::to_string(l_param));
    return static_cast<LRESULT>(w_param) + l_param;
  }

  std::string name_;
  std::vector<std::string>* log_;
};

TEST(CmdTarget, TheFirstTargetOfTheChainWins) {
  std::vector<std::string> log;
  Target view("view", &log);
  Target document("document", &log);
  Target frame("frame", &log);
  view.Handle(kShared);
  document.Handle(kShared);
  document.Handle(kOnlyDocument);
  frame.HandleRange();
  CCmdTarget* chain[] = {&view, nullptr, &document, &frame};

  EXPECT_TRUE(pelmaris::core::RouteCommand(chain, kShared));
  EXPECT_TRUE(pelmaris::core::RouteCommand(chain, kOnlyDocument));
  EXPECT_TRUE(pelmaris::core::RouteCommand(chain, kRangeLast));
  EXPECT_FALSE(pelmaris::core::RouteCommand(chain, kRangeLast + 1));
  EXPECT_FALSE(pelmaris::core::RouteCommand(chain, kNobody));
  EXPECT_EQ(log, (std::vector<std::string>{"view:100", "document:101", "frame:range:205"}));
}

TEST(CmdTarget, UpdateFollowsTheChainAndDisablesUnhandledCommands) {
  std::vector<std::string> log;
  Target view("view", &log);
  Target document("document", &log);
  view.Handle(kShared);            // a command handler alone enables
  document.UpdateCheck(kShared, 0);  // never reached: the view answers first
  document.UpdateCheck(kOnlyDocument, 1);
  document.Handle(kOnlyDocument);  // the update handler decides, not the command handler
  CCmdTarget* chain[] = {&view, &document};

  struct Case {
    UINT id;
    bool enabled;
    std::optional<int> check;
  };
  const Case cases[] = {{kShared, true, std::nullopt}, {kOnlyDocument, true, 1}, {kNobody, false, std::nullopt}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.id);
    RecordedCmdUI ui(test.id);
    pelmaris::core::RouteCommandUpdate(chain, ui);
    EXPECT_EQ(ui.enabled, test.enabled);
    EXPECT_EQ(ui.check, test.check);
  }
  EXPECT_TRUE(log.empty());  // asking never runs a command
}

TEST(CmdTarget, MessagesAndCommandsArriveThroughTheMessageMap) {
  std::vector<std::string> log;
  Target view("view", &log);
  view.Handle(kShared);
  view.HandleMessage();
  EXPECT_EQ(view.OnMessage(kCustomMessage, 3, -1), 2);
  EXPECT_EQ(view.OnMessage(WM_COMMAND, kShared, 0), 0);
  EXPECT_EQ(view.OnMessage(WM_COMMAND, kNobody, 0), std::nullopt);
  EXPECT_EQ(view.OnMessage(WM_USER + 99, 0, 0), std::nullopt);
  EXPECT_EQ(log, (std::vector<std::string>{"view:message:3,-1", "view:100"}));
}

TEST(WndRef, PostedMessagesKeepTheirOrderAndSendIsDirect) {
  auto& loop = pelmaris::core::GetHeadlessMessageLoop();
  loop.Clear();
  std::vector<std::string> log;
  Target view("view", &log);
  view.HandleMessage();
  view.Handle(kShared);
  auto receiver = pelmaris::core::MakeMessageReceiver(view);
  const CWndRef wnd(receiver);

  EXPECT_TRUE(wnd.PostMessage(kCustomMessage, 1, 0));
  EXPECT_TRUE(wnd.PostMessage(WM_COMMAND, kShared));
  EXPECT_TRUE(wnd.PostMessage(kCustomMessage, 2, 0));
  EXPECT_EQ(wnd.SendMessage(kCustomMessage, 7, 1), 8);
  EXPECT_EQ(log, (std::vector<std::string>{"view:message:7,1"}));
  EXPECT_EQ(loop.PumpMessages(), 3);
  EXPECT_EQ(log, (std::vector<std::string>{"view:message:7,1", "view:message:1,0", "view:100", "view:message:2,0"}));
}

TEST(WndRef, AMissingWindowIsNullAndGetsNothing) {
  auto& loop = pelmaris::core::GetHeadlessMessageLoop();
  loop.Clear();
  std::vector<std::string> log;
  Target view("view", &log);
  view.HandleMessage();
  auto receiver = pelmaris::core::MakeMessageReceiver(view);
  const CWndRef wnd(receiver);
  EXPECT_TRUE(wnd.PostMessage(kCustomMessage, 1, 0));
  receiver.reset();  // the view goes before its message is delivered

  EXPECT_TRUE(wnd.IsNull());
  EXPECT_FALSE(wnd.PostMessage(kCustomMessage, 2, 0));
  EXPECT_EQ(wnd.SendMessage(kCustomMessage, 3, 0), 0);
  EXPECT_EQ(loop.PumpMessages(), 1);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(CWndRef().IsNull());
  EXPECT_EQ(CWndRef().SendMessage(kCustomMessage), 0);
}

}  // namespace
