// The relation dialog under Xvfb, its drop-down lists worked with the keyboard as a user does.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/choice.h>

#include "designer/model/TarnwickDoc.h"
#include "designer/model/tests/model_builders.h"
#include "designer/sources/JoinPropertiesDlg.h"
#include "designer/sources/SourcesIds.h"
#include "designer/sources/ui/SourcesWindows.h"
#include "platform/ui/testing/gui_test.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

// Focus, then the arrow keys, up to the entry of that index.
void ChooseWithKeys(wxWindow* dialog, int id, int index) {
  // The cast is unchecked: the id must belong to a wxChoice in this dialog.
  auto* choice = static_cast<wxChoice*>(dialog->FindWindow(id));
  ui_testing::MoveInto(choice);
  // The sign gives the direction: from entry 2 to entry 0 it is -2, so the Up key is pressed
  // twice. At 0 no key is pressed.
  const int steps = index - choice->GetSelection();
  for (int step = 0; step < std::abs(steps); ++step) ui_testing::PressKey(choice, steps > 0 ? WXK_DOWN : WXK_UP);
  // The key events are handled later, so the selection is awaited for up to two seconds. A miss is
  // not reported here; the test's expectations would show it.
  ui_testing::PumpUntil([&] { return choice->GetSelection() == index; }, 2000);
  ui_testing::Pump(100);
}

wxString Shown(wxWindow* dialog, int id) { return static_cast<wxChoice*>(dialog->FindWindow(id))->GetStringSelection(); }

// Changes the two table lists alternately and checks that the field picked on the opposite side
// survives each time.
TEST(JoinWindowTest, ChangingOneTableResetsOnlyThatSideAndPickedFieldsStay) {
  RegisterSourcesWindows();
  CTarnwickDoc doc;
  doc.AddDefaultQuery();
  CQuery* query = doc.GetCurrentQuery();
  CTable* customers = AddTable(*query, u"Customers", {u"ID", u"Name"}, kAdInteger);
  AddTable(*query, u"Orders", {u"OrderID", u"CustomerID", u"Total"}, kAdInteger);
  CTable* products = AddTable(*query, u"Products", {u"ProductID", u"Title"}, kAdInteger);
  CJoinPropertiesDlg dialog(query);
  wxString related_after_table;
  wxString field_after_related_table;
  // Set up before RunModal, which does not return until the dialog closes. The strings are
  // captured by reference and compared afterwards.
  ui_testing::WhenModal([&](wxWindow* window) {
    ChooseWithKeys(window, IDC_RELATED_TABLE, 1);  // Orders
    ChooseWithKeys(window, IDC_RELATED_FIELD, 2);  // Total
    ChooseWithKeys(window, IDC_TABLE, 2);          // Products: its own field list starts again
    // Read at once, while Products has just replaced the other side's table; a reset of this side
    // would have lost "Total".
    related_after_table = Shown(window, IDC_RELATED_FIELD);
    ChooseWithKeys(window, IDC_FIELD, 1);          // Title
    ChooseWithKeys(window, IDC_RELATED_TABLE, 0);  // Customers
    field_after_related_table = Shown(window, IDC_FIELD);
    ChooseWithKeys(window, IDC_RELATED_FIELD, 1);  // Name
    ui_testing::Screenshot("sources_join_fields_kept");
    ui_testing::Click(window->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(dialog), IDOK);
  EXPECT_EQ(related_after_table, "Total");
  EXPECT_EQ(field_after_related_table, "Title");
  // Index 1 is Title in Products and Name in Customers, the last picks made on each side.
  EXPECT_EQ(dialog.m_pField, products->m_arrFields[1]);
  EXPECT_EQ(dialog.m_pRelatedField, customers->m_arrFields[1]);
}

}  // namespace
