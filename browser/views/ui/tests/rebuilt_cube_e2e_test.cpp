// A cube rebuilt from its project after the data lost a member that the default favorite
// names: the project written as the demo writes it, over tiny CSV files, built by the
// designer's unattended build, and opened in the main window.
#include <gtest/gtest.h>

#include <fstream>

#include "browser/document/CubeFavorites.h"
#include "browser/document/tests/foodmart_sample.h"
#include "browser/views/ui/ColumnView.h"
#include "browser/views/ui/tests/browser_window_test_support.h"

namespace {

namespace fs = std::filesystem;
using browser_window_test::BrowserWindowTest;
using pelmaris::ui::testing::PumpUntil;

// The columns the sample project reads, with Polish names and fractions; the rebuild keeps
// only the first sale, so the second store and the male customers are gone.
void WriteSalesData(const fs::path& folder, bool with_lodz) {
  fs::create_directories(folder);
  auto write = [&folder](const char* name, const std::string& text) { std::ofstream(folder / name, std::ios::binary) << text; };
  write("time_by_day.csv", "time_id,the_year,quarter,month_of_year\n367,1997,Q1,1\n400,1997,Q2,5\n");
  write("product.csv", "product_id,product_class_id\n1,10\n2,11\n");
  write("product_class.csv",
        "product_class_id,product_category,product_department,product_family\n10,Lager,Piwo,Drink\n"
        "11,Ruskie,Pierogi,\xC5\xBBywno\xC5\x9B\xC4\x87\n");
  write("customer.csv", "customer_id,gender\n1,F\n2,M\n");
  write("store.csv", std::string("store_id,store_city,store_state,store_country\n1,Seattle,WA,USA\n") +
                         (with_lodz ? "2,\xC5\x81\xC3\xB3\x64\xC5\xBA,\xC5\x81\xC3\xB3\x64zkie,Polska\n" : ""));
  write("sales_fact_1997.csv", std::string("product_id,time_id,customer_id,store_id,store_sales,store_cost,unit_sales\n"
                                           "1,367,1,1,3.25,1.5,2\n") +
                                   (with_lodz ? "2,400,2,1,8.5,3.25,4\n2,400,2,2,10.5,4.25,3\n1,367,1,2,2.75,1,1\n" : ""));
}

class RebuiltCubeTest : public BrowserWindowTest {
 protected:
  // Writes the project over the data and builds its cube; the build's exit code (102: built,
  // with the warnings the sample project always gives).
  int BuildProject(bool with_lodz) {
    WriteSalesData(folder_ / "data", with_lodz);
    return browser_test::BuildSampleCube(folder_ / "data", folder_.Path());
  }
  CString Cube() const { return CString((folder_ / "sales.cub").string()); }
  std::string BuildLog() const {
    std::ifstream in(folder_ / "build.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  browser_test::TempFolder folder_;
};

TEST_F(RebuiltCubeTest, DefaultFavoriteOnAGoneMemberShowsTheCubeAndNamesTheMember) {
  ASSERT_EQ(BuildProject(true), 102) << BuildLog();
  Open(Cube());
  const CDimension* store = doc_->m_Dimensions.FindByName(u"Store");
  ASSERT_NE(store, nullptr);
  const CString store_top = store->GetUniqueName();
  const CString gone = store_top + u".[Polska]";
  const CString gone_filter = doc_->m_Dimensions.FindByName(u"Gender")->GetUniqueName() + u".[M]";
  // The favorite as the browser keeps it: the bar chart of Polska's regions for men, the default.
  doc_->SetViewType(3, false);
  doc_->SetRowsAxis(gone, false);
  doc_->SetFilter(gone_filter, false, true);
  CCubeFavorites favorites;
  auto state = std::make_unique<CCubeState>();
  state->CopyFrom(doc_->GetState());
  state->m_strName = u"Polska";
  state->m_bDefault = 1;
  // Kept by number: a measure, such as a calculated member, that a later build no longer has.
  const int measures = doc_->m_MeasureNames.GetSize();
  state->m_nMeasure = measures + 2;
  favorites.m_States.Add(std::move(state));
  ASSERT_TRUE(favorites.Save(Cube() + u".fv"));
  Close();

  ASSERT_EQ(BuildProject(false), 102) << BuildLog();
  Services().ClearMessages();
  // Started on the cube as brisova starts: the cube is read before the window shows, and the
  // message waits for the window, over which it then stands.
  ASSERT_TRUE(browser_window_test::StartBrowser({Cube()}));
  EXPECT_TRUE(Messages().empty());
  CMainFrame& frame = *browser_window_test::StartedFrame();
  frame_ = &frame;
  doc_ = browser_window_test::StartedDocument();
  pelmaris::ui::testing::ShowAndWait(&frame);
  ASSERT_TRUE(PumpUntil([&] { return !Messages().empty(); }));
  EXPECT_TRUE(frame.IsShownOnScreen());
  EXPECT_EQ(pelmaris::ui::WindowedUiServices::BoxParent(), &frame);
  // The favorite's bar chart stays, on the dimension's top and without the filter; the field
  // list shows the cube.
  CString gone_measure;
  gone_measure.Format(u"\r\nits measure, number %d of the cube it was saved on", measures + 3);
  const CString told =
      u"The favorite \"Polska\" shows members that the cube no longer has:\r\n" + gone + u"\r\n" + gone_filter + gone_measure;
  EXPECT_EQ(Messages(), std::vector<CString>{told});
  EXPECT_EQ(doc_->GetMeasureIndex(), 0);
  EXPECT_EQ(doc_->GetRowsAxis(), store_top);
  EXPECT_EQ(doc_->GetFilterCount(), 0);
  auto& bar = *static_cast<CColumnView*>(frame.GetResultView(3));
  ASSERT_TRUE(PumpUntil([&] { return bar.IsShownOnScreen() && bar.IsInteractive(); }));
  ASSERT_EQ(bar.GetChart().m_Categories.size(), 1u);
  EXPECT_EQ(bar.GetChart().m_Categories[0]->m_strCaption, CString(u"USA"));
  for (const char* text : {"Unit Sales", "Profit", "Store", "Gender", "sales.cub"}) {
    EXPECT_TRUE(browser_window_test::PageHas(FieldList(), text)) << text << ": " << browser_window_test::PageText(FieldList());
  }
  pelmaris::ui::testing::Screenshot("browser_rebuilt_cube_gone_member");

  // Picked from the ribbon's list, the favorite is shown the same way.
  Services().ClearMessages();
  doc_->SetRowsAxis(kAxisMeasures, true);
  Menu(ID_FAVORITES, "Polska   [Default]");
  EXPECT_TRUE(PumpUntil([&] { return doc_->GetRowsAxis() == store_top && !Messages().empty(); }));
  EXPECT_EQ(Messages(), std::vector<CString>{told});
}

}  // namespace
