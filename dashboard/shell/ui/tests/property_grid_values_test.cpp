// The property grid's list items on a table report: a font face or weight picked from the list
// or typed is stored as its text, never as its position in the list.
#include <gtest/gtest.h>

#include <wx/odcombo.h>

#include <filesystem>

#include "dashboard/engine/ReportIds.h"
#include "dashboard/resources/DashboardStrings.h"
#include "dashboard/shell/ui/tests/dashboard_window_test.h"
#include "platform/ui/kind_of.h"
#include "platform/ui/wx_text.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;
using pelmaris::ui::ToWx;

constexpr const char16_t* kQuery = u"SELECT {[Measures].[Unit Sales]} ON 0\r\nFROM [Sales]";

class PropertyGridValuesTest : public DashboardWindowTest {
 protected:
  void SetUp() override {
    const std::string folder = ui_testing::TestHome() + "/grid";
    std::filesystem::create_directories(folder);
    path_ = CString(folder + "/table.dashboard");
    CDashboardDoc doc;
    doc.OnNewDocument();
    auto report = std::make_unique<CMyReport>();
    report->SetValue(IDS_NAME, u"Sales");
    report->SetValue(IDS_REPORT_TYPE, LoadDashboardString(IDS_TABLE_REPORT));
    report->SetValue(IDS_MDX_QUERY, kQuery);
    doc.m_arrReports.Add(std::move(report));
    ASSERT_TRUE(doc.OnSaveDocument(path_));
    Open();
    SelectReport(0);
  }

  CMyReport& Report() const { return *Doc().m_arrReports[0]; }
  wxPGProperty* Item(unsigned id) const { return Grid().GetPropertyByName(ToWx(LoadDashboardString(id))); }

  // Opens the item's editor and returns its combo box (none when the item has none).
  wxOwnerDrawnComboBox* ComboOf(wxPGProperty* item) {
    Grid().SelectProperty(item, true);
    ui_testing::Pump(100);
    return pelmaris::ui::KindOf<wxOwnerDrawnComboBox>(Grid().GetEditorControl());
  }
};

TEST_F(PropertyGridValuesTest, ListPicksAndTypedTextAreStoredAsText) {
  struct Case {
    unsigned id;
    int pick;  // position in the list
    const char* picked;
    const char* typed_listed;  // another value of the list
    const char* typed_free;    // a value the list does not hold
  };
  const Case cases[] = {
      {IDS_TITLES_FONT_WEIGHT, 1, "Bold", "Regular", "600"},
      {IDS_CELLS_FONT, 1, "Courier New", "Times New Roman", "Georgia"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(LoadDashboardString(c.id).ToUtf8());
    wxPGProperty* item = Item(c.id);
    ASSERT_NE(item, nullptr);
    wxOwnerDrawnComboBox* combo = ComboOf(item);
    ASSERT_NE(combo, nullptr);
    ui_testing::PickInCombo(combo, c.pick);
    EXPECT_EQ(Report().GetValue(c.id), CString(c.picked));

    for (const char* typed : {c.typed_listed, c.typed_free}) {
      wxOwnerDrawnComboBox* editor = ComboOf(item);
      ASSERT_NE(editor, nullptr);
      editor->GetTextCtrl()->SelectAll();
      ui_testing::TypeText(editor->GetTextCtrl(), typed);
      ui_testing::PressKey(editor->GetTextCtrl(), WXK_RETURN);
      ui_testing::Pump(100);
      EXPECT_EQ(Report().GetValue(c.id), CString(typed));
    }
  }
}

TEST_F(PropertyGridValuesTest, AMultiLineQueryShowsItsFirstLineAndIsEditedWhole) {
  wxPGProperty* item = Item(IDS_MDX_QUERY);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetDisplayedString(), "SELECT {[Measures].[Unit Sales]} ON 0");
  ui_testing::Screenshot("dashboard_grid_mdx_first_line");
  Grid().SelectProperty(item, true);
  ui_testing::Pump(100);
  auto* editor = pelmaris::ui::KindOf<wxTextCtrl>(Grid().GetEditorControl());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetValue(), "SELECT {[Measures].[Unit Sales]} ON 0\\r\\nFROM [Sales]");
  ui_testing::PressKey(editor, WXK_END);
  ui_testing::TypeText(nullptr, " CELL PROPERTIES VALUE");  // focused already: the caret stays at the end
  ui_testing::PressKey(editor, WXK_RETURN);
  ui_testing::Pump(100);
  EXPECT_EQ(Report().GetValue(IDS_MDX_QUERY), CString(kQuery) + u" CELL PROPERTIES VALUE");
}

// Every label shows whole, "Position In Dashboard" the longest of a report's; the values keep
// the rest of the pane. So it stays after the pane is made narrower.
TEST_F(PropertyGridValuesTest, EveryLabelShowsWhole) {
  ASSERT_NE(Item(IDS_POSITION), nullptr);
  for (const int pane_width : {0, 260}) {
    SCOPED_TRACE(pane_width);
    if (pane_width > 0) {
      View().SetSize(pane_width, -1);
      ui_testing::Pump(200);
    }
    const int splitter = Grid().GetSplitterPosition();
    int labels = 0;
    for (auto it = Grid().GetIterator(wxPG_ITERATE_PROPERTIES); !it.AtEnd(); ++it) {
      const wxPGProperty* item = *it;
      EXPECT_GE(splitter, Grid().GetMarginWidth() + Grid().GetTextExtent(item->GetLabel()).x) << item->GetLabel();
      ++labels;
    }
    EXPECT_GT(labels, 10);
    EXPECT_GE(Grid().GetClientSize().x - splitter, 60);
  }
  ui_testing::Screenshot("dashboard_grid_labels_whole");
}

// A colour item: a drop-down of named colours ending in "Other...", which opens the colour
// dialog; a pick or a typed colour is stored as the decimal colour value (red in the low byte).
TEST_F(PropertyGridValuesTest, ColourItemListsNamedColoursOpensTheDialogAndTakesTypedColours) {
  wxPGProperty* item = Item(IDS_CELLS_BACKGROUND);
  ASSERT_NE(item, nullptr);
  wxOwnerDrawnComboBox* combo = ComboOf(item);
  ASSERT_NE(combo, nullptr) << "the colour can be typed";
  ASSERT_GT(combo->GetCount(), 10u);
  EXPECT_EQ(combo->GetString(0), "Black");
  EXPECT_EQ(combo->GetString(combo->GetCount() - 1), "Other...");
  combo->Popup();
  ui_testing::Pump(300);
  ui_testing::Screenshot("dashboard_colour_property");
  combo->Dismiss();
  ui_testing::Pump(100);

  const int navy = combo->FindString("Navy");
  ASSERT_GE(navy, 0);
  ui_testing::PickInCombo(combo, navy);
  EXPECT_EQ(Report().GetValue(IDS_CELLS_BACKGROUND), CString(u"8388608"));

  const struct {
    const char* typed;
    const char16_t* stored;
  } typed_cases[] = {{"(16,32,48)", u"3153936"}, {"#FF0000", u"255"}, {"Yellow", u"65535"}};
  for (const auto& c : typed_cases) {
    SCOPED_TRACE(c.typed);
    wxOwnerDrawnComboBox* editor = ComboOf(item);
    ASSERT_NE(editor, nullptr);
    editor->GetTextCtrl()->SelectAll();
    ui_testing::TypeText(editor->GetTextCtrl(), c.typed);
    ui_testing::PressKey(editor->GetTextCtrl(), WXK_RETURN);
    ui_testing::Pump(100);
    EXPECT_EQ(Report().GetValue(IDS_CELLS_BACKGROUND), CString(c.stored));
  }

  bool dialog_seen = false;
  ui_testing::WhenStandardDialog([&](wxRect rect) {
    dialog_seen = true;
    ui_testing::PressKeyAt(rect, WXK_ESCAPE);
  });
  wxOwnerDrawnComboBox* other = ComboOf(item);
  ASSERT_NE(other, nullptr);
  ui_testing::PickInCombo(other, static_cast<int>(other->GetCount()) - 1);
  EXPECT_TRUE(ui_testing::PumpUntil([&] { return dialog_seen; }, 10000)) << "\"Other...\" opens the colour dialog";
  ui_testing::Pump(300);
  EXPECT_EQ(Report().GetValue(IDS_CELLS_BACKGROUND), CString(u"65535")) << "a cancelled dialog changes nothing";
}

}  // namespace
