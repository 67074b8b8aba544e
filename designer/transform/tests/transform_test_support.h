#pragma once
// Transform dialogs over real files and the real script host: a temporary folder with a
// source-data file, scripted answers for nested dialogs and boxes, and waits that run until
// their script has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "designer/cube_build/WaitDlg.h"
#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/model/ScriptHost.h"
#include "designer/shell/HeadlessDesignerServices.h"
#include "designer/transform/PreviewWaitDlg.h"
#include "designer/transform/TransformFieldDialogHook.h"
#include "designer/transform/TransformFieldDlg.h"
#include "platform/core/dialog_logic.h"
#include "platform/core/text_codec.h"
#include "platform/core/ui_services.h"
#include "samples/foodmart/foodmart_project.h"
#include "platform/core/tests/message_texts.h"

// Values as the fetch writes them: UTF-16LE without a byte-order mark, each ended by CR LF.
inline void WriteValuesFile(const CString& path, const std::vector<CString>& values) {
  std::u16string text;
  for (const CString& value : values) text += value.Str() + u"\r\n";
  WriteBytes(path, pelmaris::core::Utf16ToUtf16LeBytes(text));
}

// A column of the sample's customer table that the sample does not link (the CSV has it).
inline CField* LinkCustomerColumn(CTarnwickDoc& doc, const CString& name) {
  CField* gender = FindFoodMartField(doc, u"customer", u"gender");
  if (!gender) return nullptr;
  CTable* customer = gender->m_pTable;
  auto field = std::make_unique<CField>(name, kAdVarChar, CString(), customer);
  field->m_nPosition = customer->m_arrFields.GetSize();
  return customer->m_arrFields[customer->AddField(std::move(field))];
}

// Ticks a wait dialog until it ends by itself (the headless runner would take a queued answer).
inline int RunWaitToEnd(CDialogLogic& wait) {
  wait.OnInitDialog();
  while (!wait.HasEnded()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const auto& [timer_id, period] : std::map<UINT_PTR, unsigned>(wait.GetTimers())) wait.OnTimer(timer_id);
  }
  return wait.GetResult();
}

class TransformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
    // As the windowed designer has them; the dialogs run headless here.
    FillHeadlessDesignerServices(services_);
    services_.transformFieldDialog = RunTransformFieldDialog;
    Runner().Clear();
    Boxes().ClearMessages();
    std::filesystem::create_directories(folder_.Path() / "work");
    pelmaris::core::RegisterModalRunner<CWaitDlg>(std::function<int(CWaitDlg&)>([this](CWaitDlg& wait) {
      ++fetch_waits_;
      return RunWaitToEnd(wait);
    }));
    // A preview slower than its second on a busy machine must not take a queued answer.
    pelmaris::core::RegisterModalRunner<CPreviewWaitDlg>(
        std::function<int(CPreviewWaitDlg&)>([](CPreviewWaitDlg& wait) { return RunWaitToEnd(wait); }));
  }
  void TearDown() override {
    pelmaris::core::RegisterModalRunner<CWaitDlg>(nullptr);
    pelmaris::core::RegisterModalRunner<CPreviewWaitDlg>(nullptr);
    Runner().Clear();
    Boxes().ClearMessages();
    SetScriptHostPath(u"");
  }

  static pelmaris::core::HeadlessModalRunner& Runner() { return pelmaris::core::GetHeadlessModalRunner(); }
  static pelmaris::core::HeadlessUiServices& Boxes() { return pelmaris::core::GetHeadlessUiServices(); }

  static std::vector<CString> TakeMessages() {
    return pelmaris::testing::TakeMessageTexts(Boxes());
  }

  // A dialog over these source values (no document: nothing is fetched).
  std::unique_ptr<CTransformFieldDlg> MakeDialog(const std::vector<CString>& values, CTarnwickDoc* doc = nullptr) {
    auto dialog = std::make_unique<CTransformFieldDlg>(doc);
    dialog->m_strSourceDataFile = folder_.File("source.txt");
    dialog->m_strWorkFolder = folder_.File("work");
    WriteValuesFile(dialog->m_strSourceDataFile, values);
    return dialog;
  }

  static std::vector<std::pair<CString, CString>> Rows(const CTransformFieldDlg& dialog) {
    std::vector<std::pair<CString, CString>> rows;
    for (const auto& row : dialog.GetPreviewRows()) rows.emplace_back(row.source, row.transformed);
    return rows;
  }

  CDesignerServices services_;
  TempFolder folder_;
  int fetch_waits_ = 0;
};
