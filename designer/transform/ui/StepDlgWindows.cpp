// The small step dialogs' windows: replace, convert to number, extract and custom code.
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "designer/shell/ui/DialogControls.h"
#include "designer/transform/ConvertToNumberDlg.h"
#include "designer/transform/CustomTransformationDlg.h"
#include "designer/transform/ExtractDlg.h"
#include "designer/transform/TransformReplaceDlg.h"
#include "designer/transform/ui/TransformWindows.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

// Shared by both rows of the replace dialog, so that their text fields start at the same position.
constexpr int kLabelWidth = 190;

// Copies two texts and a flag between the logic and the controls. The texts are passed on
// unchanged, including empty ones and leading or trailing spaces.
class CTransformReplaceDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CTransformReplaceDlgWindow(wxWindow* parent, CTransformReplaceDlg& logic)
      : DialogWindow(parent, logic, "Replace"), logic_(logic) {
    find_ = new wxTextCtrl(this, CTransformReplaceDlg::IDC_FIND, "", wxDefaultPosition, wxSize(260, -1));
    replacement_ = new wxTextCtrl(this, CTransformReplaceDlg::IDC_REPLACEMENT);
    match_case_ = new wxCheckBox(this, CTransformReplaceDlg::IDC_MATCH_CASE, "Match case");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(designer_ui::LabeledRow(this, "Substring being searched for:", find_, kLabelWidth), 0, wxALL | wxEXPAND, 8);
    sizer->Add(designer_ui::LabeledRow(this, "Replacement substring:", replacement_, kLabelWidth), 0,
               wxLEFT | wxRIGHT | wxEXPAND, 8);
    sizer->Add(match_case_, 0, wxALL, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  void TransferIn() override {
    find_->ChangeValue(ToWx(logic_.m_strFind));
    replacement_->ChangeValue(ToWx(logic_.m_strReplacement));
    // Only the value 1 ticks the box. Any other value shows it cleared, and TransferOut then
    // stores 0.
    match_case_->SetValue(logic_.m_nMatchCase == 1);
  }
  void TransferOut() override {
    logic_.m_strFind = ToCString(find_->GetValue());
    logic_.m_strReplacement = ToCString(replacement_->GetValue());
    logic_.m_nMatchCase = match_case_->GetValue() ? 1 : 0;
  }

 private:
  CTransformReplaceDlg& logic_;
  wxTextCtrl* find_;
  wxTextCtrl* replacement_;
  wxCheckBox* match_case_;
};

// A single text field carries the symbol. Its length is not limited here, so an empty or longer
// text is passed to the logic as entered.
class CConvertToNumberDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CConvertToNumberDlgWindow(wxWindow* parent, CConvertToNumberDlg& logic)
      : DialogWindow(parent, logic, "Convert to NUMBER datatype"), logic_(logic) {
    symbol_ = new wxTextCtrl(this, CConvertToNumberDlg::IDC_DECIMAL_SYMBOL, "", wxDefaultPosition, wxSize(60, -1));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(designer_ui::LabeledRow(this, "Decimal Symbol:", symbol_), 0, wxALL | wxEXPAND, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  void TransferIn() override { symbol_->ChangeValue(ToWx(logic_.m_strDecimalSymbol)); }
  void TransferOut() override { logic_.m_strDecimalSymbol = ToCString(symbol_->GetValue()); }

 private:
  CConvertToNumberDlg& logic_;
  wxTextCtrl* symbol_;
};

// Offers two ways of extracting as a pair of radio buttons. The values of both are loaded and
// stored whichever one is active, so switching the mode does not lose what was entered for the
// other.
class CExtractDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CExtractDlgWindow(wxWindow* parent, CExtractDlg& logic) : DialogWindow(parent, logic, "Extract"), logic_(logic) {
    // A title given by the logic replaces the default "Extract"; it is read once, at construction,
    // so a later change of m_strTitle has no effect on the window.
    if (!logic.m_strTitle.IsEmpty()) SetTitle(ToWx(logic.m_strTitle));
    // wxRB_GROUP starts the group, and the next radio button joins it because it lacks the style.
    // Checking one then clears the other, which the code relies on when it looks at by_delimiter_
    // alone.
    by_count_ = new wxRadioButton(this, CExtractDlg::IDC_BY_COUNT, "This specified number of characters:",
                                  wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    // The validator lets only digits be typed, so a sign or a decimal point is refused, but the
    // field can still be left empty. It is bound to no variable; the value is moved by TransferIn
    // and TransferOut.
    count_ = new wxTextCtrl(this, CExtractDlg::IDC_COUNT, "", wxDefaultPosition, wxSize(80, -1), 0,
                            wxTextValidator(wxFILTER_DIGITS));
    by_delimiter_ = new wxRadioButton(this, CExtractDlg::IDC_BY_DELIMITER,
                                      "All characters up to this character or substring:");
    delimiter_ = new wxTextCtrl(this, CExtractDlg::IDC_DELIMITER, "", wxDefaultPosition, wxSize(120, -1));
    include_ = new wxCheckBox(this, CExtractDlg::IDC_INCLUDE, "Include the character or substring");
    match_case_ = new wxCheckBox(this, CExtractDlg::IDC_MATCH_CASE, "Match case");
    // One handler serves both buttons, since it works out the mode from the state of the group and
    // not from the button that was clicked. Clicking by_count_ leaves by_delimiter_ unchecked,
    // which gives 0.
    for (wxRadioButton* radio : {by_count_, by_delimiter_}) {
      radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        CallLogic([this] {
          // The mode is stored before EnableModeControls is called, so the logic already has the
          // new choice at that point.
          logic_.m_nMode = by_delimiter_->GetValue() ? 1 : 0;
          logic_.EnableModeControls();
        });
      });
    }
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->Add(by_count_, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(count_);
    grid->Add(by_delimiter_, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(delimiter_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 8);
    sizer->Add(include_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    sizer->Add(match_case_, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  // Mode 1 checks the delimiter button, and any other value falls back to the count button, so one
  // of the two is always checked after loading.
  void TransferIn() override {
    (logic_.m_nMode == 1 ? by_delimiter_ : by_count_)->SetValue(true);
    // A stored count text wins; CountText is used only when it is empty. A stored "12" is shown as
    // "12" without asking for CountText.
    count_->ChangeValue(ToWx(logic_.m_strCount.IsEmpty() ? logic_.CountText() : logic_.m_strCount));
    delimiter_->ChangeValue(ToWx(logic_.m_strDelimiter));
    include_->SetValue(logic_.m_nInclude == 1);
    match_case_->SetValue(logic_.m_nMatchCase == 1);
  }
  void TransferOut() override {
    // Read again from the button, so the stored mode does not depend on a click: setting a radio
    // button from code, as TransferIn does, raises no event.
    logic_.m_nMode = by_delimiter_->GetValue() ? 1 : 0;
    logic_.m_strCount = ToCString(count_->GetValue());
    logic_.m_strDelimiter = ToCString(delimiter_->GetValue());
    logic_.m_nInclude = include_->GetValue() ? 1 : 0;
    logic_.m_nMatchCase = match_case_->GetValue() ? 1 : 0;
  }

 private:
  CExtractDlg& logic_;
  wxRadioButton* by_count_;
  wxTextCtrl* count_;
  wxRadioButton* by_delimiter_;
  wxTextCtrl* delimiter_;
  wxCheckBox* include_;
  wxCheckBox* match_case_;
};

// Lets the user edit only the body of the function. The lines above and below it are static labels
// that complete the picture of the script and are not part of m_strCode.
class CCustomTransformationDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CCustomTransformationDlgWindow(wxWindow* parent, CCustomTransformationDlg& logic)
      : DialogWindow(parent, logic, "Custom Transformation (VBScript)"), logic_(logic) {
    // Long lines scroll instead of wrapping, so each line on screen is one line of the script.
    // wxTE_PROCESS_ENTER asks for Enter to go to the editor and not to the dialog's default
    // button.
    code_ = new wxTextCtrl(this, CCustomTransformationDlg::IDC_CODE, "", wxDefaultPosition, wxSize(460, 220),
                           wxTE_MULTILINE | wxTE_DONTWRAP | wxHSCROLL | wxTE_PROCESS_ENTER);
    // A fixed-pitch font keeps the indentation of the code aligned.
    code_->SetFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Function TransformData ( a )"), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    sizer->Add(code_, 1, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 8);
    // Tells the user that the code gets its input in "a" and must leave its result there, as that
    // value is what the function returns.
    sizer->Add(new wxStaticText(this, wxID_ANY, "    TransformData = a"), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    sizer->Add(new wxStaticText(this, wxID_ANY, "End Function"), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  // Multi-line text goes through the ToWxLines and FromWxLines pair instead of the plain
  // conversions used for single-line fields. Loading and storing have to use the matching halves.
  void TransferIn() override { code_->ChangeValue(designer_ui::ToWxLines(logic_.m_strCode)); }
  void TransferOut() override { logic_.m_strCode = designer_ui::FromWxLines(code_->GetValue()); }

 private:
  CCustomTransformationDlg& logic_;
  wxTextCtrl* code_;
};

}  // namespace

// Pairs each logic class with its window. The windows are in an unnamed namespace, so no other
// file can name them to do this.
void RegisterStepWindows() {
  pelmaris::ui::RegisterDialogWindow<CTransformReplaceDlg, CTransformReplaceDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CConvertToNumberDlg, CConvertToNumberDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CExtractDlg, CExtractDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CCustomTransformationDlg, CCustomTransformationDlgWindow>();
}
