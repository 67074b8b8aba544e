#pragma once
// What the dialog tests share: a home of their own for each test (XDG folders in a temporary
// folder), empty answer queues, and the messages shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/dialog_logic.h"
#include "platform/core/tests/isolated_home.h"
#include "platform/core/ui_services.h"
#include "platform/core/tests/message_texts.h"

class DialogTestFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = pelmaris::core::testing::NewTestHome("/tmp/pelmaris-dlgs-XXXXXX");
    pelmaris::core::GetHeadlessModalRunner().Clear();
    pelmaris::core::GetHeadlessUiServices().ClearMessages();
  }
  void TearDown() override {
    pelmaris::core::GetHeadlessModalRunner().Clear();
    std::filesystem::remove_all(dir_);
  }
  static std::vector<CString> Messages() {
    return pelmaris::testing::MessageTexts(pelmaris::core::GetHeadlessUiServices());
  }

  std::filesystem::path dir_;
};
