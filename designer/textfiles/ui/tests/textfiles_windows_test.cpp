// The wizard and the file list under Xvfb, driven by real clicks and keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/wizard.h>

#include "designer/model/DesignerServices.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/textfiles/FileListDlg.h"
#include "designer/textfiles/TextFileChooser.h"
#include "designer/textfiles/TextFileSheet.h"
#include "designer/textfiles/ui/FixedListCtrl.h"
#include "designer/textfiles/ui/TextFileSheetWindow.h"
#include "designer/textfiles/ui/TextFilesWindows.h"
#include "platform/core/code_page.h"
#include "platform/core/locale.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/wx_text.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;
using pelmaris::ui::ToCString;

// Binary mode keeps line ends and byte-order marks exactly as given. The stream is a temporary
// that closes at the end of its statement, so the file is complete before the path is returned. A
// file of the same name is replaced.
CString WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = ui_testing::TestHome() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return CString(path);
}

// Null both when no window under top has the id and when the one found is of another class.
template <class T>
T* Find(wxWindow* top, int id) {
  return dynamic_cast<T*>(top->FindWindow(id));
}

// Replaces the file chooser in the services, so that the link command gets its path without
// opening the toolkit's file dialog.
class TextFilesWindows : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTextFilesWindows(); }
  // The file chooser answers with this one file.
  void Choose(const CString& path) {
    // The path is captured by value because the function is called long after Choose has returned.
    services_.chooseTextFiles = [path](const TextFileChoice&) {
      CStringArray paths;
      paths.Add(path);
      return std::optional<CStringArray>(paths);
    };
  }

  CDesignerServices services_;
};

TEST_F(TextFilesWindows, LinkThroughTheWizardWithHeaderAndARenamedColumn) {
  // The first three bytes are the UTF-8 byte-order mark, from which the encoding can be told; they
  // must not end up in the first column's name.
  const CString path = WriteFile("stores.csv", "\xEF\xBB\xBFstore,city,sales\r\n1,Zoë,10.5\r\n2,Paris,20\r\n");
  Choose(path);
  CTarnwickDoc doc;
  doc.UseServices(services_);
  doc.AddDefaultQuery();
  long preview_rows = -1;
  wxString encoding;
  wxString chosen_name;
  ui_testing::WhenModal([&](wxWindow* wizard) {
    preview_rows = Find<wxListCtrl>(wizard, IDC_PREVIEW_LIST)->GetItemCount();
    encoding = Find<wxChoice>(wizard, IDC_ENCODING)->GetStringSelection();
    EXPECT_FALSE(Find<wxRadioButton>(wizard, IDC_FIXED_WIDTH)->IsEnabled());
    ui_testing::Screenshot("textfiles_wizard_first_page");
    ui_testing::Click(wizard->FindWindow(wxID_FORWARD));
    ui_testing::PumpUntil([&] { return Find<wxRadioButton>(wizard, IDC_COMMA)->IsShownOnScreen(); }, 5000);
    // No line holds a semicolon, so this detour takes the page away from the three comma columns
    // and back again before the header box is ticked.
    ui_testing::Click(wizard->FindWindow(IDC_SEMICOLON));
    ui_testing::Pump(100);
    ui_testing::Click(wizard->FindWindow(IDC_COMMA));
    ui_testing::Pump(100);
    ui_testing::Click(wizard->FindWindow(IDC_HEADER));
    auto* grid = Find<wxListCtrl>(wizard, IDC_COLUMN_LIST);
    ui_testing::PumpUntil([&] { return grid->GetColumnCount() == 3; }, 3000);
    // The second column's header: 75 pixels per column, the header at the top.
    ui_testing::Click(grid, wxPoint(75 + 30, 8));
    auto* name = Find<wxTextCtrl>(wizard, IDC_FIELD_NAME);
    // The grid reports a header click through a posted call, so the name box follows later. Typing
    // before it shows "city" could change the name of the column chosen before.
    ui_testing::PumpUntil([&] { return name->GetValue() == "city"; }, 3000);
    chosen_name = name->GetValue();
    ui_testing::TypeText(name, "Town");
    ui_testing::PumpUntil([&] { return name->GetValue() == "Town"; }, 3000);
    ui_testing::Screenshot("textfiles_wizard_delimited_page");
    // For a delimited file this page is the last, so the same button now finishes the wizard.
    ui_testing::Click(wizard->FindWindow(wxID_FORWARD));
  });
  doc.OnLinkTextFiles();
  // The preview counts the file's lines as they are, the header line included.
  EXPECT_EQ(preview_rows, 3);
  EXPECT_EQ(encoding, "UTF-8");
  EXPECT_EQ(chosen_name, "city");
  CQuery* query = doc.GetCurrentQuery();
  ASSERT_EQ(query->m_arrTables.GetSize(), 1);
  const CTable& table = *query->m_arrTables[0];
  EXPECT_EQ(table.m_strDisplayName, u"stores");
  EXPECT_EQ(table.m_strFieldDelimiter, u",");
  EXPECT_EQ(table.m_nColumnNamesInFirstLine, 1);
  ASSERT_EQ(table.m_arrFields.GetSize(), 3);
  // 65001 is the Windows code page number of UTF-8, stored as text.
  EXPECT_EQ(table.m_strCharacterSet, u"65001");
  // A byte-order mark read as text would stand in front of this name and make the comparison fail.
  EXPECT_EQ(table.m_arrFields[0]->m_strName, u"store");
  EXPECT_EQ(table.m_arrFields[1]->m_strName, u"Town");
  EXPECT_EQ(table.m_arrFields[2]->m_strName, u"sales");
}

// A UTF-8 file as Linux programs write it, without a byte-order mark: the first page proposes
// UTF-8 and its preview reads the names right.
TEST_F(TextFilesWindows, FirstPageProposesUtf8ForAFileWithoutAMark) {
  // The third line begins with "Łódź". Its d is written as \x64 because a plain d after \xB3 would
  // be read as one more hex digit of that escape.
  const CString path = WriteFile("cities.csv", "Stadt;Umsatz\nM\xC3\xBCnchen;1,5\n\xC5\x81\xC3\xB3\x64\xC5\xBA;2\n");
  Choose(path);
  CTarnwickDoc doc;
  doc.UseServices(services_);
  doc.AddDefaultQuery();
  wxString encoding;
  wxString second_row;
  ui_testing::WhenModal([&](wxWindow* wizard) {
    encoding = Find<wxChoice>(wizard, IDC_ENCODING)->GetStringSelection();
    // Row 0 is the header line, so row 1 holds the first city.
    second_row = Find<wxListCtrl>(wizard, IDC_PREVIEW_LIST)->GetItemText(1);
    ui_testing::Screenshot("textfiles_wizard_utf8_without_mark");
    // All that is checked stands on the first page, so the link is given up here and no table is
    // needed.
    ui_testing::Click(wizard->FindWindow(wxID_CANCEL));
  });
  doc.OnLinkTextFiles();
  EXPECT_EQ(encoding, "UTF-8");
  EXPECT_EQ(second_row, wxString::FromUTF8("M\xC3\xBCnchen;1,5"));
}

// A file saved as ANSI on a Polish desktop is Windows-1250: the first page reads its letters
// so.
TEST_F(TextFilesWindows, AnAnsiFileShowsTheLettersOfThePolishDesktopsCodePage) {
  pelmaris::core::Locale polish = pelmaris::core::Locale::Posix();
  // Only the ANSI code page is changed from the Posix locale, so the letters read below depend on
  // nothing else in the Polish settings.
  polish.ansi_code_page = pelmaris::core::AnsiCodePageOf("pl_PL.UTF-8");
  pelmaris::core::ScopedLocale scoped(polish);
  // In Windows-1250 the bytes A3, F3 and 9F are Ł, ó and ź; in Windows-1252 the same line would
  // read "£ódŸ". The literal is split before the d, which would otherwise count as a hex digit of
  // \xF3. A3 cannot begin a UTF-8 character, so the file does not pass for UTF-8.
  const CString path = WriteFile("miasta.csv", "Miasto;Kwota\r\n\xA3\xF3" "d\x9F;12,5\r\nGda\xF1sk;7\r\n");
  Choose(path);
  CTarnwickDoc doc;
  doc.UseServices(services_);
  doc.AddDefaultQuery();
  wxString encoding;
  wxString first_row;
  ui_testing::WhenModal([&](wxWindow* wizard) {
    encoding = Find<wxChoice>(wizard, IDC_ENCODING)->GetStringSelection();
    first_row = Find<wxListCtrl>(wizard, IDC_PREVIEW_LIST)->GetItemText(1);
    ui_testing::Screenshot("textfiles_wizard_polish_ansi");
    ui_testing::Click(wizard->FindWindow(wxID_CANCEL));
  });
  doc.OnLinkTextFiles();
  EXPECT_EQ(encoding, "ANSI");
  EXPECT_EQ(first_row, wxString::FromUTF8("\xC5\x81\xC3\xB3" "d\xC5\xBA;12,5"));
}

// The Delete key has two meanings here: inside the cell editor it removes text, on the list it
// removes the selected row. Enter in the editor must end only the edit and not the dialog.
TEST_F(TextFilesWindows, FileListKeysActOnRowsOutsideTheEditorAndOnTextInIt) {
  CFileListDlg dialog(services_);
  for (const char16_t* path : {u"/data/a.csv", u"/data/b.csv", u"/data/c.csv"}) dialog.m_files.Add(path);
  bool editor_opened = false;
  long rows_while_editing = -1;
  bool dialog_open_after_enter = false;
  ui_testing::WhenModal([&](wxWindow* window) {
    auto* list = Find<wxListCtrl>(window, IDC_FILE_LIST);
    ui_testing::PumpUntil([&] { return list->GetItemCount() == 3; }, 3000);
    EXPECT_FALSE(window->FindWindow(IDC_MODIFY_BUTTON)->IsEnabled());
    // F2 edits the focused row, so the focus is set together with the selection.
    list->SetItemState(1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    ui_testing::MoveInto(list);
    ui_testing::PressKey(list, WXK_F2);
    editor_opened = ui_testing::PumpUntil([&] { return list->GetEditControl() != nullptr; }, 3000);
    // If no editor opened, these steps are skipped and rows_while_editing stays -1, which fails
    // the test without using a null pointer.
    if (wxTextCtrl* editor = list->GetEditControl()) {
      ui_testing::PumpUntil([&] { return !editor->GetValue().empty(); }, 2000);
      // The editor selects its text when it takes the focus: Delete removes the text, not the row.
      ui_testing::PressKey(editor, WXK_DELETE);
      ui_testing::PumpUntil([&] { return editor->GetValue().empty(); }, 2000);
      rows_while_editing = list->GetItemCount();
      ui_testing::TypeText(editor, "/data/x.csv");
      ui_testing::Screenshot("textfiles_file_list_editing");
      ui_testing::PressKey(editor, WXK_RETURN);
      ui_testing::PumpUntil([&] { return list->GetEditControl() == nullptr; }, 3000);
    }
    ui_testing::Pump(100);
    // Taken after a short wait, so that an Enter passed on to the dialog would have had time to
    // close it.
    dialog_open_after_enter = window->IsShown();
    // Moves the selection from the edited row to the first one, so that Delete has exactly one row
    // to remove.
    list->SetItemState(1, 0, wxLIST_STATE_SELECTED);
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ui_testing::MoveInto(list);
    ui_testing::PressKey(list, WXK_DELETE);
    ui_testing::PumpUntil([&] { return list->GetItemCount() == 2; }, 3000);
    ui_testing::Screenshot("textfiles_file_list");
    ui_testing::Click(window->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(dialog), IDOK);
  EXPECT_TRUE(editor_opened);
  EXPECT_EQ(rows_while_editing, 3);
  EXPECT_TRUE(dialog_open_after_enter);
  ASSERT_EQ(dialog.m_files.GetSize(), 2);
  // From a, b, c the edit made a, x, c, and Delete then took a away.
  EXPECT_EQ(dialog.m_files[0], u"/data/x.csv");
  EXPECT_EQ(dialog.m_files[1], u"/data/c.csv");
}

// Drives the sheet and its window directly, without a document, so that the breaks can be read
// from the page logic between clicks.
TEST_F(TextFilesWindows, TwoClicksInTheFixedWidthEditorSetAndRemoveABreak) {
  const CString path = WriteFile("fixed.txt", "0001Paris     12.50\r\n0002Lyon      7.25\r\n");
  CTextFileSheet sheet(true);
  sheet.AddFile(path);
  sheet.OnInitDialog();
  CTextFileSheetWindow window(nullptr, sheet);
  int after_first = -1;
  int after_second = -1;
  int fields_columns = -1;
  bool format_enabled = true;
  ui_testing::WhenModal([&](wxWindow* wizard) {
    auto* editor = Find<CFixedListCtrl>(wizard, IDC_FIXED_LIST);
    // The click position is worked out from the character width, so the editor must have measured
    // its font first.
    ui_testing::PumpUntil([&] { return editor->GetCharWidth() > 0; }, 3000);
    // With characters 8 pixels wide x is 33, one pixel past the edge between the fourth and fifth
    // characters, where "0001" ends.
    const wxPoint boundary(4 * editor->GetCharWidth() + 1, 6);
    ui_testing::Click(editor, boundary);
    ui_testing::Pump(100);
    // Counted in the sheet's logic and not in the control, which shows that the click got through
    // to the data.
    after_first = sheet.m_pageFixed.m_breaks.GetCount();
    ui_testing::Screenshot("textfiles_fixed_width_editor");
    ui_testing::Click(editor, boundary);
    ui_testing::Pump(100);
    after_second = sheet.m_pageFixed.m_breaks.GetCount();
    // A break again, then the fields page shows the two columns it makes.
    ui_testing::Click(editor, boundary);
    ui_testing::Click(wizard->FindWindow(wxID_FORWARD));
    auto* type = Find<wxChoice>(wizard, IDC_FIELD_TYPE);
    // If the fields page never appears, fields_columns keeps its -1 and the test fails, but the
    // wizard is still closed below.
    if (type && ui_testing::PumpUntil([&] { return type->IsShownOnScreen(); }, 5000)) {
      // Both fixed-width pages give their list the id 1048: the fields page's is beside the type box.
      if (auto* grid = Find<wxListCtrl>(type->GetParent(), IDC_FIXED_LIST)) fields_columns = grid->GetColumnCount();
      format_enabled = wizard->FindWindow(IDC_FIELD_FORMAT)->IsEnabled();
      ui_testing::Screenshot("textfiles_fixed_fields_page");
    }
    wizard->Close();
  });
  // Starts at the column-break page itself, so a single Next leads to the fields.
  window.RunWizard(window.PageOf(IDD_TEXTFILE_FIXED));
  EXPECT_EQ(after_first, 1);
  EXPECT_EQ(after_second, 0);
  EXPECT_EQ(fields_columns, 2);
  EXPECT_FALSE(format_enabled);  // the columns are Text
}

}  // namespace
