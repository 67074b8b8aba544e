// The variable button of the publishing dialogs, driven by real events: the tag goes in at the
// caret or over the selection as a step of the field's own undo, so Ctrl+Z in the field takes
// back exactly the insertion and typing around it keeps its own steps.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <wx/stc/stc.h>

#include "dashboard/shell/CopyToFolderDlg.h"
#include "dashboard/shell/FTPDlg.h"
#include "dashboard/shell/SendEmailDlg.h"
#include "dashboard/shell/ui/DashboardDialogWindows.h"
#include "platform/ui/kind_of.h"
#include "platform/ui/testing/gui_test.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

struct InsertionRow {
  const char* name;
  int target;  // the field the button inserts into
  std::function<std::unique_ptr<CVariableMenuDlg>()> make;
  std::function<CString(const CVariableMenuDlg&)> field;  // the field's value after OK
};

// Opens the button's menu and chooses the variable by name.
void InsertVariable(wxWindow* dialog, const wxString& name) {
  ui_testing::InPopup([&] { ui_testing::Click(dialog->FindWindow(CVariableMenuDlg::IDC_VARIABLE_BUTTON)); },
                      [&](const std::vector<ui_testing::PopupItem>& items) {
                        for (size_t i = 0; i < items.size(); ++i) {
                          if (items[i].label == name) return static_cast<int>(i);
                        }
                        return -1;
                      });
  ui_testing::Pump(100);
}

void PressTimes(wxWindow* window, int key, int modifiers, int times) {
  for (int i = 0; i < times; ++i) ui_testing::PressKey(window, key, modifiers);
}

TEST(VariableInsertion, CtrlZInTheFieldTakesBackExactlyTheInsertion) {
  RegisterDashboardDialogWindows();
  const std::vector<InsertionRow> rows{
      {"Copy To Folder", CCopyToFolderDlg::IDC_DEST_FILE,
       [] { return std::make_unique<CCopyToFolderDlg>(); },
       [](const CVariableMenuDlg& logic) { return static_cast<const CCopyToFolderDlg&>(logic).m_settings.destFile; }},
      {"Upload via FTP", CFTPDlg::IDC_DEST_FILE,
       [] {
         auto logic = std::make_unique<CFTPDlg>();
         logic->m_settings.server = u"ftp.example.org";
         return logic;
       },
       [](const CVariableMenuDlg& logic) { return static_cast<const CFTPDlg&>(logic).m_settings.destFile; }},
      {"Send by email", CSendEmailDlg::IDC_SUBJECT,
       [] {
         auto logic = std::make_unique<CSendEmailDlg>(false);
         logic->m_settings.to = u"anna@example.org";
         logic->m_settings.server = u"mail.example.org";
         return logic;
       },
       [](const CVariableMenuDlg& logic) { return static_cast<const CSendEmailDlg&>(logic).m_settings.subject; }},
  };
  for (const InsertionRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<CVariableMenuDlg> logic = row.make();
    for (const char16_t* name : {u"projectname", u"today", u"region"}) logic->m_arrVariableNames.Add(name);
    bool editor = false;
    wxString inserted, after_typing, undone_typing, undone_insertion, replaced;
    bool tab_moved_on = false;
    ui_testing::WhenModal([&](wxWindow* dialog) {
      auto* field = pelmaris::ui::KindOf<wxStyledTextCtrl>(dialog->FindWindow(row.target));
      editor = field != nullptr;
      if (!field) {
        ui_testing::Click(dialog->FindWindow(IDCANCEL));
        return;
      }
      ui_testing::Click(field);
      ui_testing::TypeText(field, "/pub/sales.htm");
      PressTimes(field, WXK_LEFT, 0, 4);  // the caret before ".htm"
      InsertVariable(dialog, "today");
      inserted = field->GetText();
      ui_testing::TypeText(field, "-x");
      after_typing = field->GetText();
      ui_testing::PressKey(field, 'Z', wxMOD_CONTROL);
      undone_typing = field->GetText();
      ui_testing::PressKey(field, 'Z', wxMOD_CONTROL);
      undone_insertion = field->GetText();
      // The caret is back where the tag went in: select "sales" and put a tag over it.
      PressTimes(field, WXK_LEFT, wxMOD_SHIFT, 5);
      InsertVariable(dialog, "region");
      replaced = field->GetText();
      ui_testing::Screenshot(std::string("dashboard_variable_insertion_") + row.name);
      ui_testing::PressKey(field, WXK_TAB);
      tab_moved_on = wxWindow::FindFocus() != field && !field->GetText().Contains("\t");
      ui_testing::Click(dialog->FindWindow(IDOK));
    });
    const int result = RunModal(*logic);
    ASSERT_TRUE(editor) << "the field keeps its own undo";
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(inserted, "/pub/sales[pelmarisvariable:today].htm");
    EXPECT_EQ(after_typing, "/pub/sales[pelmarisvariable:today]-x.htm");
    EXPECT_EQ(undone_typing, inserted);
    EXPECT_EQ(undone_insertion, "/pub/sales.htm");
    EXPECT_EQ(replaced, "/pub/[pelmarisvariable:region].htm");
    EXPECT_TRUE(tab_moved_on);
    EXPECT_EQ(row.field(*logic), CString(u"/pub/[pelmarisvariable:region].htm"));
  }
}

}  // namespace
