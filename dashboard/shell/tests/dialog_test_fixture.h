#pragma once
// What the dialog tests share: a home of their own for each test (XDG folders in a temporary
// folder), empty answer queues, and the messages shown.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/dialog_logic.h"
#include "platform/core/ui_services.h"

class DialogTestFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pelmaris-dlgs-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    pelmaris::core::GetHeadlessModalRunner().Clear();
    pelmaris::core::GetHeadlessUiServices().ClearMessages();
  }
  void TearDown() override {
    pelmaris::core::GetHeadlessModalRunner().Clear();
    std::filesystem::remove_all(dir_);
  }
  static std::vector<CString> Messages() {
    std::vector<CString> texts;
    for (const auto& message : pelmaris::core::GetHeadlessUiServices().GetMessages()) texts.push_back(message.text);
    return texts;
  }

  std::filesystem::path dir_;
};
