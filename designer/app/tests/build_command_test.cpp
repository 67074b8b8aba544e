// The interactive Build command without its window: the checks, then the real build.
#include "designer/cube_build/BuildCommand.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "designer/cube_build/Launchers.h"
#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/model/ScriptHost.h"
#include "platform/core/exceptions.h"
#include "platform/core/registry.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/core/ui_services.h"
#include "samples/foodmart/foodmart_project.h"

namespace {

class BuildCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", home_.File("data").ToUtf8().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", home_.File("config").ToUtf8().c_str(), 1);
    SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
    ui().ClearMessages();
  }
  static pelmaris::core::HeadlessUiServices& ui() { return pelmaris::core::GetHeadlessUiServices(); }
  bool AnyWorkFolder() const {
    const auto temp = home_.Path() / "data/Pelmaris/Temp";
    return std::filesystem::exists(temp) && !std::filesystem::is_empty(temp);
  }

  TempFolder home_;
};

TEST_F(BuildCommandTest, RefusesProjectsWithoutTwoDimensionsAndAMeasure) {
  auto doc = MakeFoodMartProject(home_.Str());
  doc->m_arrDimensions.RemoveAt(0);
  doc->m_arrDimensions.RemoveAt(0);
  doc->m_arrDimensions.RemoveAt(0);
  EXPECT_THROW(OnBuildCube(*doc), CUserException);
  ASSERT_EQ(ui().GetMessages().size(), 1u);
  EXPECT_EQ(ui().GetMessages()[0].text, u"A cube must contain at least 2 dimensions and 1 measure.");
  EXPECT_FALSE(AnyWorkFolder());
}

// Two dimensions and only a calculated member pass the first check; without the provider
// and with Cancel nothing else happens.
TEST_F(BuildCommandTest, MissingProviderAndCancelMakesNoFolder) {
  if (IsOlapProviderInstalled()) PELMARIS_MISSING_PEER("a process without the OLAP provider registered");
  auto doc = MakeFoodMartProject(home_.Str());
  doc->m_arrDimensions.RemoveAt(0);
  doc->m_arrDimensions.RemoveAt(0);
  for (int measure_idx = doc->m_arrMeasures.GetSize() - 1; measure_idx >= 0; --measure_idx) {
    if (doc->m_arrMeasures[measure_idx]->m_nKind == kMeasureStored) doc->m_arrMeasures.RemoveAt(measure_idx);
  }
  ui().QueueAnswer(IDCANCEL);
  OnBuildCube(*doc);
  ASSERT_EQ(ui().GetMessages().size(), 1u);
  EXPECT_EQ(ui().GetMessages()[0].text.Left(41), u"You need to install Microsoft PivotTable ");
  EXPECT_FALSE(AnyWorkFolder());
}

TEST_F(BuildCommandTest, BuildsAfterTheShellsChecks) {
  pelmaris::core::RegisterClassesRootKey(u"MSOLAP.2\\Clsid");
  auto doc = MakeFoodMartProject(CString(PELMARIS_FOODMART_DIR));
  doc->SetPathName(home_.File("sales.cubproj"));
  EXPECT_FALSE(OnUpdateOpenCube(*doc));
  bool validated = false;
  OnBuildCube(*doc, [&] { validated = true; });
  EXPECT_TRUE(validated);
  EXPECT_TRUE(ui().GetMessages().empty()) << ui().GetMessages()[0].text.ToUtf8();
  EXPECT_TRUE(std::filesystem::exists(home_.Path() / "sales.cub"));
  EXPECT_TRUE(OnUpdateOpenCube(*doc));
  // The browser is not part of this build's folder: nothing is started, nothing is shown.
  EXPECT_FALSE(OpenCubeInBrowser(*doc));
  EXPECT_EQ(ui().GetWaitCursorDepth(), 0);
}

}  // namespace
