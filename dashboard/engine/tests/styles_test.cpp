/*
 * Saves styles from reports and a dashboard, reads the files back and applies them to other
 * reports. A style file starts with a 32-bit count, followed by pairs of property name and value.
 * SaveStyle writes such a file into a folder, and ApplyStyle finds one through a map from command
 * id to path. The failure cases check that a refused name or a damaged file leaves the report as
 * it was, and the headless message list shows what the user was told.
 */
#include <gtest/gtest.h>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/MyReport.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/Styles.h"
#include "dashboard/engine/tests/engine_test_support.h"
#include <cstring>
#include "dashboard/resources/DashboardStrings.h"
#include "platform/core/file.h"
#include "platform/core/ui_services.h"

namespace {

// Gives -1 for a file too short to hold a count, which keeps it apart from a stored count of zero.
std::int32_t StoredCount(const CString& path) {
  const std::string bytes = ReadBytes(path);
  std::int32_t count = -1;
  if (bytes.size() >= 4) std::memcpy(&count, bytes.data(), 4);
  return count;
}

// Properties are found by their display text, so the id is first turned into its string; the type
// is stored as decimal digits.
void SetType(CPropertyArray& item, unsigned type) { item.SetValueByName(LoadDashboardString(IDS_REPORT_TYPE), CString(std::to_string(type))); }

TEST(Styles, SavedPieAndDashboardStylesHoldTheirStyleProperties) {
  TempHome home;
  CMyReport pie;
  pie.RefreshProperties();
  SetType(pie, IDS_PIE_REPORT);
  // The type must be set before this call, because the folder's last part follows from it.
  const CString folder = GetStyleFolderFor(pie);
  EXPECT_EQ(folder.Right(11), CString(u"/Pie Report"));
  ASSERT_TRUE(SaveStyle(pie, folder, u"Blue"));
  EXPECT_EQ(StoredCount(folder + u"/Blue.dashboardstyle"), 52);

  CDashboardDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  CDashboard& dashboard = doc.m_dashboard;
  const CString dashboard_folder = GetStyleFolderFor(dashboard);
  ASSERT_TRUE(SaveStyle(dashboard, dashboard_folder, u"Plain"));
  EXPECT_EQ(StoredCount(dashboard_folder + u"/Plain.dashboardstyle"), 11);
}

TEST(Styles, BadNamesMissingIdsAndDamagedFilesChangeNothing) {
  TempHome home;
  CMyReport report;
  report.RefreshProperties();
  auto& headless = pelmaris::core::GetHeadlessUiServices();
  // Both kinds of slash, the parent folder and a control character are refused, each with exactly
  // one message.
  for (const char16_t* name : {u"a/b", u"..", u"a\\b", u"x\ny"}) {
    headless.ClearMessages();
    EXPECT_FALSE(SaveStyle(report, home.Folder(), name));
    ASSERT_EQ(headless.GetMessages().size(), 1u);
    EXPECT_EQ(headless.GetMessages()[0].text, CString(kInvalidStyleNameMessage));
  }
  headless.ClearMessages();
  CMapStringToString map;
  // The map is still empty, so the id leads to no file.
  EXPECT_FALSE(ApplyStyle(report, 32800, map));
  ASSERT_EQ(headless.GetMessages().size(), 1u);
  EXPECT_EQ(headless.GetMessages()[0].text, CString(u"could not find this style file"));

  // Count 2, one whole pair that would change the report, then the file ends.
  CMemFile memory;
  {
    CArchive ar(&memory, CArchive::store);
    ar << std::int32_t{2} << LoadDashboardString(IDS_NAME) << CString(u"Changed");
    ar.Close();
  }
  const auto bytes = memory.Detach();
  WriteBytes(home.File("bad.dashboardstyle"), std::string(bytes.begin(), bytes.end()));
  map.SetAt(u"32801", home.File("bad.dashboardstyle"));
  const CString before = report.GetValue(IDS_NAME);
  // The first pair could be read in full, yet the name must not change: a style is applied whole
  // or not at all.
  EXPECT_FALSE(ApplyStyle(report, 32801, map));
  EXPECT_EQ(report.GetValue(IDS_NAME), before);
}

// The dialog takes the empty name, so the save does too: its file is named only by the ending.
TEST(Styles, EmptyNameSavesAStyleFileOfTheEndingAlone) {
  TempHome home;
  CMyReport report;
  report.RefreshProperties();
  ASSERT_TRUE(SaveStyle(report, home.Folder(), u""));
  EXPECT_EQ(StyleFilePath(home.Folder(), u""), home.File(".dashboardstyle"));
  EXPECT_GT(StoredCount(home.File(".dashboardstyle")), 0);
}

TEST(Styles, ApplyingAStyleWithAnExtraTemplateTagCreatesItsProperty) {
  TempHome home;
  CMyReport source;
  source.RefreshProperties();
  source.SetValueByName(u"Portlet:Template", DefaultPortletTemplate() + u"<p>[pelmaristext:footnote]</p>");
  // The tag in the template turns into the property "Portlet:footnote" only through this second
  // refresh, and the value set below needs that property.
  source.RefreshProperties();
  ASSERT_TRUE(source.HasProperty(u"Portlet:footnote")) << "template tag syntax";
  source.SetValueByName(u"Portlet:footnote", u"From the style");
  ASSERT_TRUE(SaveStyle(source, home.Folder(), u"Extra"));

  // The target has never seen the extra tag, so applying the style has to create the property
  // before its value can be kept.
  CMyReport target;
  target.RefreshProperties();
  CMapStringToString map;
  // The key is the command id written as decimal text, matching the number given to ApplyStyle.
  map.SetAt(u"32800", home.File("Extra.dashboardstyle"));
  ASSERT_TRUE(ApplyStyle(target, 32800, map));
  EXPECT_EQ(target.GetValueByName(u"Portlet:footnote"), CString(u"From the style"));
}

}  // namespace
