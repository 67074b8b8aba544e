// The one fetch of a column's values behind the filter dialog's "..." and "Add Transform
// field...": each asks for its own rows, and a script that fails or never starts stops the
// command with a message instead of going on with an empty sample. The filter shows the host's
// line alone and says nothing when no values came; the transform commands say "An error has
// occured" first.
#include <fstream>
#include <functional>

#include "designer/cube_build/WaitDlg.h"
#include "designer/shell/AddFilterDlg.h"
#include "designer/shell/DiagramDialogHooks.h"
#include "designer/shell/TransformFieldCommand.h"
#include "designer/shell/tests/dialog_test_support.h"

namespace {

class FieldValuesFetchTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    services_.transformFieldDialog = [this](CTransformFieldRequest&) {
      ++transform_dialogs_;
      return std::optional<CTransformFieldResult>();
    };
  }

  // Runs the script the test gives instead of the document's, noting what was asked for.
  void FetchRuns(const CString& script) {
    services_.fetchDistinctValues = [this, script](CTarnwickDoc&, CField&, const DistinctValuesRequest& request) {
      requests_.push_back(request);
      std::ofstream(request.script_path.ToUtf8(), std::ios::binary) << script.ToUtf8();
      pelmaris::core::ProcessOptions options;
      options.argv = {CString(PELMARIS_BIN_DIR) + u"/cscript", u"//U", u"/nologo", request.script_path};
      options.stdout_file = request.output_path;
      options.stderr_file = request.error_path;
      auto process = std::make_unique<pelmaris::core::Process>();
      process->Start(options);
      return process;
    };
  }

  struct Caller {
    const char* name;
    std::function<void()> run;
    bool distinct;
    bool apply_criteria;
    const char16_t* failure_prefix;  // before the host's line
    std::vector<CString> no_output_messages;
  };
  std::vector<Caller> Callers() {
    return {{"filter dialog",
             [this] {
               CAddFilterDlg dialog(gender_, &doc_);
               dialog.m_operator = u"equals";
               dialog.OnInitDialog();
               dialog.OnDistinctValues();
             },
             true, false, u"", {}},
            {"Add Transform field", [this] { EXPECT_FALSE(TransformField(doc_, *gender_, -1)); }, false, true,
             u"An error has occured\n", {u"An error has occured"}}};
  }

  std::vector<DistinctValuesRequest> requests_;
  int transform_dialogs_ = 0;
};

TEST_F(FieldValuesFetchTest, EachCallerAsksForItsRowsAndAFailedScriptSaysWhyAndStops) {
  FetchRuns(u"WScript.Echo \"F\"\r\nDim x\r\nx = 1 / 0\r\n");
  for (const Caller& caller : Callers()) {
    SCOPED_TRACE(caller.name);
    requests_.clear();
    Runner().Clear();
    caller.run();
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].distinct, caller.distinct);
    EXPECT_EQ(requests_[0].apply_criteria, caller.apply_criteria);
    EXPECT_EQ(requests_[0].script_path.Right(19), u"/distinctvalues.vbs");
    const auto messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    const CString prefix = caller.failure_prefix;
    EXPECT_EQ(messages[0].Left(prefix.GetLength() + 1), prefix + u"/") << messages[0].ToUtf8();  // then the path
    EXPECT_NE(messages[0].Find(u"Division by zero"), -1) << messages[0].ToUtf8();
    EXPECT_EQ(Runner().GetShownDialogs(), std::vector<UINT>{CWaitDlg::IDD});  // no picker
  }
  EXPECT_EQ(transform_dialogs_, 0);
}

TEST_F(FieldValuesFetchTest, NothingStartedIsAnErrorWithoutAWait) {
  services_.fetchDistinctValues = [](CTarnwickDoc&, CField&, const DistinctValuesRequest&) {
    return std::unique_ptr<pelmaris::core::Process>();
  };
  for (const Caller& caller : Callers()) {
    SCOPED_TRACE(caller.name);
    Runner().Clear();
    caller.run();
    EXPECT_EQ(TakeMessages(), std::vector<CString>{u"An error has occured."});
    EXPECT_TRUE(Runner().GetShownDialogs().empty());
  }
  EXPECT_EQ(transform_dialogs_, 0);
}

TEST_F(FieldValuesFetchTest, ACleanRunWithoutValuesIsSilentOnlyInTheFilter) {
  services_.fetchDistinctValues = [](CTarnwickDoc&, CField&, const DistinctValuesRequest&) {
    pelmaris::core::ProcessOptions options;
    options.argv = {u"/bin/true"};
    auto process = std::make_unique<pelmaris::core::Process>();
    process->Start(options);
    return process;
  };
  for (const Caller& caller : Callers()) {
    SCOPED_TRACE(caller.name);
    Runner().Clear();
    caller.run();
    EXPECT_EQ(TakeMessages(), caller.no_output_messages);
    EXPECT_EQ(Runner().GetShownDialogs(), std::vector<UINT>{CWaitDlg::IDD});
  }
  EXPECT_EQ(transform_dialogs_, 0);
}

TEST_F(FieldValuesFetchTest, ACleanRunOpensTheTransformDialogOnTheValues) {
  FetchRuns(u"WScript.Echo \"F\"\r\nWScript.Echo \"M\"\r\n");
  CString values_file;
  services_.transformFieldDialog = [&values_file](CTransformFieldRequest& request) {
    values_file = request.sourceDataFile;
    return std::optional<CTransformFieldResult>();
  };
  EXPECT_FALSE(TransformField(doc_, *gender_, -1));  // the dialog was cancelled
  EXPECT_TRUE(TakeMessages().empty());
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(values_file, requests_[0].output_path);
  EXPECT_EQ(ReadUtf16File(values_file), u"F\r\nM\r\n");
}

}  // namespace
