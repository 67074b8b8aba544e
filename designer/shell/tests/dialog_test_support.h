#pragma once
// A small project for the dialogs' logic tests: one query with a sales and a customer table,
// the real script host for syntax checks, and scripted answers for boxes and nested dialogs.
#include <gtest/gtest.h>

#include <vector>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/model/ScriptHost.h"
#include "designer/shell/HeadlessDesignerServices.h"
#include "platform/core/dialog_logic.h"
#include "platform/core/ui_services.h"
#include "platform/core/tests/message_texts.h"

inline bool BeginsWith(const CString& text, const CString& prefix) { return text.Left(prefix.GetLength()) == prefix; }

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
    FillHeadlessDesignerServices(services_);
    doc_.UseServices(services_);
    doc_.OnNewDocument();
    query_ = doc_.GetCurrentQuery();
    sales_ = AddTable(*query_, u"Sales");
    amount_ = AddField(*sales_, u"Amount", kAdDouble);
    day_ = AddField(*sales_, u"Day", kAdDate);
    customer_ = AddTable(*query_, u"Customer");
    gender_ = AddField(*customer_, u"Gender");
    Runner().Clear();
    Boxes().ClearMessages();
  }
  void TearDown() override {
    Runner().Clear();
    Boxes().ClearMessages();
    SetScriptHostPath(u"");
  }

  static pelmaris::core::HeadlessModalRunner& Runner() { return pelmaris::core::GetHeadlessModalRunner(); }
  static pelmaris::core::HeadlessUiServices& Boxes() { return pelmaris::core::GetHeadlessUiServices(); }

  // The texts of the message boxes shown since the last call.
  static std::vector<CString> TakeMessages() {
    return pelmaris::testing::TakeMessageTexts(Boxes());
  }

  CDesignerServices services_;
  CTarnwickDoc doc_;
  CQuery* query_ = nullptr;
  CTable* sales_ = nullptr;
  CField* amount_ = nullptr;
  CField* day_ = nullptr;
  CTable* customer_ = nullptr;
  CField* gender_ = nullptr;
};
