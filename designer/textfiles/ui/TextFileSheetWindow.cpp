/*
 * Runs the text import wizard as four page windows over one CTextFileSheet. Each page holds a
 * reference to its part of the sheet: control events write into it, and ShowLogic copies its state
 * back to the controls. Run initialises the sheet before the wizard opens. On the way forward the
 * page being left may refuse through LeaveForward; after a change the sheet is told the active
 * page before that page is shown. The first page leads either to the delimited page or to the
 * fixed-width page and then the fields page, and both routes end in the sheet's OnOK.
 */
#include "designer/textfiles/ui/TextFileSheetWindow.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "designer/textfiles/ui/FixedListCtrl.h"
#include "designer/textfiles/ui/TextListCtrl.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::RunGuarded;
using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

namespace {

// A first-page preview row is cut for display; the 2000-pixel column shows less anyway.
constexpr int kMaxPreviewChars = 1000;

// Puts a label before a control that takes the spare width. The caller adds the returned row to a
// sizer, which then owns it.
wxSizer* Labelled(wxWindow* parent, const wxString& label, wxWindow* control) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  row->Add(control, 1, wxALIGN_CENTER_VERTICAL);
  return row;
}

}  // namespace

// The first step: table name, encoding, format and a preview of the rows. The format chosen here
// decides which page follows.
class CTextFileFirstPageWnd : public CTextFilePageWnd {
 public:
  explicit CTextFileFirstPageWnd(CTextFileSheetWindow& wizard)
      : CTextFilePageWnd(wizard, IDD_TEXTFILE_FIRST, "Import text wizard - Step 1"), m_page(wizard.Sheet().m_pageFirst) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_name = new wxTextCtrl(this, IDC_TABLE_NAME, "");
    sizer->Add(Labelled(this, "Table name:", m_name), 0, wxEXPAND | wxBOTTOM, 8);
    wxArrayString encodings;
    for (const char16_t* encoding : CTextFileFirstPage::kEncodings) encodings.Add(ToWx(encoding));
    m_encoding = new wxChoice(this, IDC_ENCODING, wxDefaultPosition, wxDefaultSize, encodings);
    sizer->Add(Labelled(this, "Encoding:", m_encoding), 0, wxBOTTOM, 8);
    auto* format = new wxStaticBoxSizer(wxVERTICAL, this, "Format");
    // wxRB_GROUP starts a new radio group and the next button joins it, so exactly one of the two
    // formats is set at a time.
    m_delimited = new wxRadioButton(format->GetStaticBox(), IDC_DELIMITED,
                                    "Delimited - Characters such as comma or tab separate each field", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    m_fixed = new wxRadioButton(format->GetStaticBox(), IDC_FIXED_WIDTH,
                                "Fixed Width - Fields are aligned in columns with spaces between each field");
    format->Add(m_delimited, 0, wxALL, 4);
    format->Add(m_fixed, 0, wxALL, 4);
    sizer->Add(format, 0, wxEXPAND | wxBOTTOM, 8);
    m_list = new wxListCtrl(this, IDC_PREVIEW_LIST, wxDefaultPosition, wxSize(560, 200),
                            wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    m_list->InsertColumn(0, "", wxLIST_FORMAT_LEFT, 2000);
    m_list->SetFont(CFixedListCtrl::LineFont());  // fixed-width columns line up
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizer(sizer);

    m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_page.m_strTableName = ToCString(m_name->GetValue()); });
    // The logic works on the new encoding first and the whole page is shown again afterwards, so
    // the preview and the availability of fixed width follow the choice.
    m_encoding->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      RunGuarded([this] {
        m_page.m_strEncodingText = ToCString(m_encoding->GetStringSelection());
        m_page.OnEncodingChanged();
        ShowLogic();
      });
    });
    for (auto* radio : {m_delimited, m_fixed}) {
      // Both buttons share this handler, so it reads the state of m_fixed and not the sender: 1
      // means fixed width, 0 delimited.
      radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_page.m_nFormatOption = m_fixed->GetValue() ? 1 : 0; });
    }
  }

  void ShowLogic() override {
    // ChangeValue, unlike SetValue, sends no text event, so showing the name does not write it
    // back to the logic.
    m_name->ChangeValue(ToWx(m_page.m_strTableName));
    m_encoding->SetStringSelection(ToWx(m_page.m_strEncodingText));
    (m_page.m_nFormatOption == 1 ? m_fixed : m_delimited)->SetValue(true);
    m_fixed->Enable(m_page.m_bFixedWidthEnabled);
    // Freezing holds back repainting until all rows are in, which avoids flicker while the list is
    // refilled.
    m_list->Freeze();
    m_list->DeleteAllItems();
    for (const CString& row : m_page.m_rows) {
      m_list->InsertItem(m_list->GetItemCount(), ToWx(row.Left(kMaxPreviewChars)));
    }
    m_list->Thaw();
  }

  bool LeaveForward() override {
    m_page.m_strTableName = ToCString(m_name->GetValue());
    // Starts as a refusal, so a call that ends before the assignment keeps the user on this page.
    UINT next = CTextFileFirstPage::kStay;
    RunGuarded([&] { next = m_page.OnWizardNext(); });
    if (next != CTextFileFirstPage::kStay) return true;
    m_name->SetFocus();
    return false;
  }

  wxWizardPage* GetPrev() const override { return nullptr; }
  // The wizard asks for the next page when it needs it, so the answer follows the format option as
  // it is at that moment.
  wxWizardPage* GetNext() const override {
    return m_wizard.PageOf(m_page.m_nFormatOption == 1 ? IDD_TEXTFILE_FIXED : IDD_TEXTFILE_DELIMITED);
  }

 private:
  CTextFileFirstPage& m_page;
  wxTextCtrl* m_name;
  wxChoice* m_encoding;
  wxRadioButton* m_delimited;
  wxRadioButton* m_fixed;
  wxListCtrl* m_list;
};

// The last step for delimited files: delimiter, qualifier, header line and column names above a
// preview of the columns. Most handlers go through Call, which runs the logic and then shows the
// whole page again; editing a name refreshes just the column title.
class CTextFilePageDelimitedWnd : public CTextFilePageWnd {
 public:
  explicit CTextFilePageDelimitedWnd(CTextFileSheetWindow& wizard)
      : CTextFilePageWnd(wizard, IDD_TEXTFILE_DELIMITED, "Import text wizard - Step 2"),
        m_page(wizard.Sheet().m_pageDelimited) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* group = new wxStaticBoxSizer(wxHORIZONTAL, this, "Field delimiter");
    const std::pair<int, const char*> radios[] = {
        {IDC_TAB, "Tab"}, {IDC_SEMICOLON, "Semicolon"}, {IDC_COMMA, "Comma"}, {IDC_SPACE, "Space"}, {IDC_OTHER, "Other :"}};
    // A button's place in m_radios must equal its delimiter option, and its id must be IDC_TAB
    // plus that place, since ShowLogic compares indexes and OnRadio subtracts IDC_TAB. Comma, for
    // instance, is at index 2 and so needs the id IDC_TAB + 2. A new delimiter has to keep both
    // orders in step.
    for (const auto& [id, text] : radios) {
      auto* radio = new wxRadioButton(group->GetStaticBox(), id, text, wxDefaultPosition, wxDefaultSize,
                                      id == IDC_TAB ? wxRB_GROUP : 0);
      m_radios.push_back(radio);
      group->Add(radio, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
      radio->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { OnRadio(id); });
    }
    m_other = new wxTextCtrl(group->GetStaticBox(), IDC_OTHER_EDIT, "", wxDefaultPosition, wxSize(32, -1));
    m_other->SetMaxLength(1);
    group->Add(m_other, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    top->Add(group, 0, wxRIGHT, 10);
    const wxString qualifiers[] = {"\"", "'", "{none}"};
    m_qualifier = new wxComboBox(this, IDC_QUALIFIER, "", wxDefaultPosition, wxSize(90, -1), 3, qualifiers);
    top->Add(Labelled(this, "Text delimiter :", m_qualifier), 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(top, 0, wxBOTTOM, 8);
    m_header = new wxCheckBox(this, IDC_HEADER, "First line contains field names");
    sizer->Add(m_header, 0, wxBOTTOM, 8);
    m_list = new CTextListCtrl(this, IDC_COLUMN_LIST, m_page.m_list);
    sizer->Add(m_list, 1, wxEXPAND | wxBOTTOM, 8);
    m_name = new wxTextCtrl(this, IDC_FIELD_NAME, "");
    sizer->Add(Labelled(this, "Field name:", m_name), 0, wxEXPAND);
    SetSizer(sizer);

    m_other->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Call([this] { m_page.OnOtherChanged(ToCString(m_other->GetValue())); }); });
    m_header->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Call([this] { m_page.OnHeaderClicked(m_header->GetValue()); }); });
    m_qualifier->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      Call([this] { m_page.OnQualifierTyped(ToCString(m_qualifier->GetValue())); });
    });
    m_qualifier->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& event) {
      const CString entry = ToCString(event.GetString());
      Call([this, entry] {
        m_page.OnQualifierChosen(entry);
        // The combo box may still write the chosen entry into its field after this handler, so an
        // empty qualifier is shown only once the event loop runs again.
        if (m_page.m_strQualifier.IsEmpty()) CallAfter([this] { m_qualifier->ChangeValue(""); });
      });
    });
    // Bypasses Call, so a keystroke renames the selected column's title without reloading the list
    // or rewriting the field being typed in.
    m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      RunGuarded([this] {
        m_page.OnNameChanged(ToCString(m_name->GetValue()));
        m_list->UpdateSelectedColumnTitle();
      });
    });
    // The logic takes the chosen column first, because ShowName then reads that column's name from
    // m_strName.
    m_list->SetColumnChosenHandler([this](int column) {
      m_page.OnColumnChosen(column);
      ShowName();
    });
  }

  void ShowLogic() override {
    for (size_t idx = 0; idx < m_radios.size(); ++idx) {
      if (static_cast<int>(idx) == m_page.m_nDelimiterOption) m_radios[idx]->SetValue(true);
    }
    m_other->ChangeValue(ToWx(m_page.m_strOther));
    m_other->SetEditable(m_page.IsOtherWritable());
    m_header->SetValue(m_page.m_bHeaderChecked);
    // Writing the text again would move the caret while the user types, so the field is touched
    // only when it differs from the logic.
    if (ToCString(m_qualifier->GetValue()) != m_page.m_strQualifier) m_qualifier->ChangeValue(ToWx(m_page.m_strQualifier));
    m_list->Reload();
    m_name->ChangeValue(ToWx(m_page.m_strName));
  }

  // With no next page, this runs when the user presses Finish, and a false result keeps the wizard
  // open. After a refusal the list and the name field are shown again from the logic, with the
  // name focused and selected for correction.
  bool LeaveForward() override {
    bool finished = false;
    RunGuarded([&] { finished = Sheet().OnOK(); });
    if (!finished) {
      m_list->Reload();
      ShowName();
    }
    return finished;
  }

  wxWizardPage* GetPrev() const override { return m_wizard.PageOf(IDD_TEXTFILE_FIRST); }
  wxWizardPage* GetNext() const override { return nullptr; }

 private:
  // ShowLogic runs even when the guarded call fails, so the controls end up showing what the logic
  // really holds.
  void Call(const std::function<void()>& call) {
    RunGuarded(call);
    ShowLogic();
  }
  void OnRadio(int id) {
    Call([this, id] {
      m_page.OnDelimiterOption(static_cast<CTextFilePageDelimited::DelimiterOption>(id - IDC_TAB));
    });
    // Focus moves after Call, because ShowLogic has by then updated whether the field can be
    // edited.
    if (id == IDC_OTHER) m_other->SetFocus();
  }
  // Selecting the whole name lets the next keystroke replace it.
  void ShowName() {
    m_name->ChangeValue(ToWx(m_page.m_strName));
    m_name->SetFocus();
    m_name->SelectAll();
  }

  CTextFilePageDelimited& m_page;
  std::vector<wxRadioButton*> m_radios;
  wxTextCtrl* m_other;
  wxComboBox* m_qualifier;
  wxCheckBox* m_header;
  CTextListCtrl* m_list;
  wxTextCtrl* m_name;
};

// The second step for fixed-width files: the lines with their column breaks, and a separate
// horizontal bar that moves them.
class CTextFilePage3Wnd : public CTextFilePageWnd {
 public:
  explicit CTextFilePage3Wnd(CTextFileSheetWindow& wizard)
      : CTextFilePageWnd(wizard, IDD_TEXTFILE_FIXED, "Import text wizard - Step 2"), m_page(wizard.Sheet().m_pageFixed) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Click in the lines to set or remove a column break."), 0, wxBOTTOM, 6);
    // The list changes m_page.m_breaks directly through this reference, so no breaks have to be
    // copied back when the page is left.
    m_list = new CFixedListCtrl(this, IDC_FIXED_LIST, m_page.m_breaks);
    sizer->Add(m_list, 1, wxEXPAND);
    m_scroll = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    sizer->Add(m_scroll, 0, wxEXPAND);
    SetSizer(sizer);
    m_list->CreateFont();
    // This event comes when a scroll movement is finished; the thumb-track event below makes the
    // lines follow the thumb during the drag.
    m_scroll->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent&) { m_list->SetScrollX(m_scroll->GetThumbPosition()); });
    m_scroll->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent&) { m_list->SetScrollX(m_scroll->GetThumbPosition()); });
  }

  void ShowLogic() override {
    m_list->SetLines(m_page.m_lines, m_page.m_nMaxLineChars);
    m_list->SetScrollX(0);
    // The list has its size only once the page is laid out.
    CallAfter([this] {
      // With 8-pixel characters, 200 characters in the longest line and 560 visible pixels, the
      // range is 1600 and the thumb 560, so the position runs from 0 to 1040. Shorter lines give a
      // range equal to the visible width, which leaves nothing to scroll.
      const int extent = m_list->GetAveCharWidth() * m_page.m_nMaxLineChars;
      // At least 1, so the bar never gets an empty thumb or range.
      const int visible = std::max(1, m_list->GetClientSize().GetWidth());
      m_scroll->SetScrollbar(0, visible, std::max(extent, visible), visible);
    });
  }

  CFixedListCtrl* List() const { return m_list; }
  wxWizardPage* GetPrev() const override { return m_wizard.PageOf(IDD_TEXTFILE_FIRST); }
  wxWizardPage* GetNext() const override { return m_wizard.PageOf(IDD_TEXTFILE_FIELDS); }

 private:
  CTextFilePage3& m_page;
  CFixedListCtrl* m_list;
  wxScrollBar* m_scroll;
};

// The last step for fixed-width files: type, name and format of the column chosen in the list. The
// controls show one column at a time, and their handlers change that column through m_page.
class CTextFilePage4Wnd : public CTextFilePageWnd {
 public:
  explicit CTextFilePage4Wnd(CTextFileSheetWindow& wizard)
      : CTextFilePageWnd(wizard, IDD_TEXTFILE_FIELDS, "Import text wizard - Step 3"),
        m_page(wizard.Sheet().m_pageFields) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    wxArrayString types;
    for (const char16_t* type : CTextFilePage4::kTypes) types.Add(ToWx(type));
    // The choice keeps the order of kTypes, so its selection index is what passes to OnTypeChanged
    // and comes back as m_nType.
    m_type = new wxChoice(this, IDC_FIELD_TYPE, wxDefaultPosition, wxDefaultSize, types);
    top->Add(Labelled(this, "Field type :", m_type), 0, wxRIGHT, 12);
    m_name = new wxTextCtrl(this, IDC_FIELD_NAME, "", wxDefaultPosition, wxSize(160, -1));
    top->Add(Labelled(this, "Field name :", m_name), 0, wxRIGHT, 12);
    wxArrayString formats;
    for (const char16_t* format : CTextFilePage4::kFormats) formats.Add(ToWx(format));
    m_format = new wxComboBox(this, IDC_FIELD_FORMAT, "", wxDefaultPosition, wxSize(130, -1), formats);
    top->Add(Labelled(this, "Format:", m_format), 0);
    sizer->Add(top, 0, wxBOTTOM, 8);
    m_list = new CTextListCtrl(this, IDC_FIXED_LIST, m_page.m_list);
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizer(sizer);

    m_type->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      RunGuarded([this] { m_page.OnTypeChanged(m_type->GetSelection()); });
      // The type can change whether a format applies, so the controls are read back from the logic
      // after each change.
      ShowFieldControls();
    });
    // One handler serves typing and picking from the list, which arrive as different events.
    const auto format_changed = [this](wxCommandEvent&) {
      RunGuarded([this] { m_page.OnFormatChanged(ToCString(m_format->GetValue())); });
    };
    m_format->Bind(wxEVT_TEXT, format_changed);
    m_format->Bind(wxEVT_COMBOBOX, format_changed);
    m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      RunGuarded([this] {
        m_page.OnNameChanged(ToCString(m_name->GetValue()));
        m_list->UpdateSelectedColumnTitle();
      });
    });
    // The controls must be filled after the logic has switched columns; otherwise the next edit
    // would start from the previous column's values.
    m_list->SetColumnChosenHandler([this](int column) {
      m_page.OnColumnChosen(column);
      ShowFieldControls();
      m_name->SetFocus();
      m_name->SelectAll();
    });
  }

  void ShowLogic() override {
    m_list->Reload();
    ShowFieldControls();
  }

  wxWizardPage* GetPrev() const override { return m_wizard.PageOf(IDD_TEXTFILE_FIXED); }
  wxWizardPage* GetNext() const override { return nullptr; }
  bool LeaveForward() override {
    bool finished = false;
    // The sheet's OnOK decides whether the import is complete; finished stays false if the call
    // ends early, so the wizard stays open.
    RunGuarded([&] { finished = Sheet().OnOK(); });
    return finished;
  }

 private:
  void ShowFieldControls() {
    m_type->SetSelection(m_page.m_nType);
    // ChangeValue sends no text event here or for the format, so filling the controls is not taken
    // for an edit of the column.
    m_name->ChangeValue(ToWx(m_page.m_strName));
    m_format->ChangeValue(ToWx(m_page.m_strFormat));
    m_format->Enable(m_page.IsFormatEnabled());
  }

  CTextFilePage4& m_page;
  wxChoice* m_type;
  wxTextCtrl* m_name;
  wxComboBox* m_format;
  CTextListCtrl* m_list;
};

// The page constructors call Sheet(), so m_sheet has to be set before they run, which the
// initialiser list ensures. The wizard is the parent of the pages and destroys them with itself.
CTextFileSheetWindow::CTextFileSheetWindow(wxWindow* parent, CTextFileSheet& sheet)
    : wxWizard(parent, wxID_ANY, ToWx(sheet.m_strCaption), wxNullBitmap, wxDefaultPosition,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_sheet(sheet) {
  m_first = new CTextFileFirstPageWnd(*this);
  m_delimited = new CTextFilePageDelimitedWnd(*this);
  m_fixed = new CTextFilePage3Wnd(*this);
  m_fields = new CTextFilePage4Wnd(*this);
  for (wxWizardPage* page : {static_cast<wxWizardPage*>(m_first), static_cast<wxWizardPage*>(m_delimited),
                             static_cast<wxWizardPage*>(m_fixed), static_cast<wxWizardPage*>(m_fields)}) {
    // Pages in this sizer count towards the wizard's size, so it is large enough for each of them
    // and not just for the first.
    GetPageAreaSizer()->Add(page);
  }
  SetPageSize(wxSize(600, 420));
  Bind(wxEVT_WIZARD_PAGE_CHANGED, &CTextFileSheetWindow::OnPageChanged, this);
  Bind(wxEVT_WIZARD_PAGE_CHANGING, &CTextFileSheetWindow::OnPageChanging, this);
}

// Turns a page id into its window. The pages call this only when asked for a neighbour, not while
// being built, so their order of creation does not matter. An unknown id gives null, which the
// wizard takes as no page.
wxWizardPage* CTextFileSheetWindow::PageOf(UINT page_id) const {
  switch (page_id) {
    case IDD_TEXTFILE_FIRST: return m_first;
    case IDD_TEXTFILE_DELIMITED: return m_delimited;
    case IDD_TEXTFILE_FIXED: return m_fixed;
    case IDD_TEXTFILE_FIELDS: return m_fields;
    default: return nullptr;
  }
}

// Returns ID_WIZFINISH only when the wizard ran to its end and the sheet itself recorded a finish;
// a failed initialisation or a cancel gives IDCANCEL.
int CTextFileSheetWindow::Run() {
  // Cleared first, so a result left from an earlier run cannot pass for a finish.
  m_sheet.ResetResult();
  if (!RunGuarded([this] { m_sheet.OnInitDialog(); })) return IDCANCEL;
  m_first->ShowLogic();
  SetTitle(m_first->GetTitle());
  if (!RunWizard(m_first)) return IDCANCEL;
  return m_sheet.GetResult() == ID_WIZFINISH ? ID_WIZFINISH : IDCANCEL;
}

void CTextFileSheetWindow::OnPageChanging(wxWizardEvent& event) {
  auto* page = static_cast<CTextFilePageWnd*>(event.GetPage());
  // Only forward moves ask the page, so the user can go back even with input that would be
  // refused. Finish counts as forward too. The cast relies on the constructor adding nothing but
  // CTextFilePageWnd pages.
  if (event.GetDirection() && !page->LeaveForward()) event.Veto();
}

void CTextFileSheetWindow::OnPageChanged(wxWizardEvent& event) {
  auto* page = static_cast<CTextFilePageWnd*>(event.GetPage());
  SetTitle(page->GetTitle());
  // Activating the page in the sheet comes before ShowLogic, which copies the page's logic state
  // and would otherwise show it as it was before the activation.
  RunGuarded([&] { m_sheet.SetActivePage(page->GetPageId()); });
  page->ShowLogic();
}
