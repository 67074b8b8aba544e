/*
 * Builds a dialog's labelled fields and moves values in and out of them by control id. MakeFields
 * creates the controls, and the Put and Take functions look them up again under the same ids. An
 * id must belong to a control of the kind the function expects, because the casts are not checked.
 */
#include "dashboard/shell/ui/DialogFields.h"

#include <wx/stattext.h>

#include "platform/ui/expression_editor.h"
#include "platform/ui/kind_of.h"
#include "platform/ui/wx_text.h"

wxFlexGridSizer* MakeFields(wxWindow* parent, std::initializer_list<FieldSpec> fields) {
  auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
  grid->AddGrowableCol(1);
  for (const FieldSpec& field : fields) {
    if (field.kind == FieldKind::Check) {
      // A check box carries its own label, so an empty cell fills the label column and keeps the
      // following rows aligned.
      grid->AddSpacer(0);
      grid->Add(new wxCheckBox(parent, field.id, field.label));
      continue;
    }
    grid->Add(new wxStaticText(parent, wxID_ANY, field.label), 0, wxALIGN_CENTER_VERTICAL);
    const long style = field.kind == FieldKind::Password ? wxTE_PASSWORD : field.kind == FieldKind::ReadOnly ? wxTE_READONLY : 0;
    auto* edit = new wxTextCtrl(parent, field.id, wxString(), wxDefaultPosition, wxSize(300, -1), style);
    if (field.hint) edit->SetHint(field.hint);
    grid->Add(edit, 1, wxEXPAND);
  }
  return grid;
}

void PutText(wxWindow* dialog, int id, const CString& value) {
  wxWindow* control = dialog->FindWindow(id);
  // A styled editor is not a wxTextCtrl, so it has to be recognised before the cast below.
  if (auto* editor = pelmaris::ui::KindOf<wxStyledTextCtrl>(control)) {
    pelmaris::ui::SetEditorText(*editor, value);
    return;
  }
  // Unlike SetValue, ChangeValue sends no text event, so filling a field does not look like
  // typing.
  static_cast<wxTextCtrl*>(control)->ChangeValue(pelmaris::ui::ToWx(value));
}

CString TakeText(wxWindow* dialog, int id) {
  wxWindow* control = dialog->FindWindow(id);
  if (auto* editor = pelmaris::ui::KindOf<wxStyledTextCtrl>(control)) return pelmaris::ui::ToCString(editor->GetText());
  return pelmaris::ui::ToCString(static_cast<wxTextCtrl*>(control)->GetValue());
}

void PutCheck(wxWindow* dialog, int id, bool value) { static_cast<wxCheckBox*>(dialog->FindWindow(id))->SetValue(value); }

bool TakeCheck(wxWindow* dialog, int id) { return static_cast<wxCheckBox*>(dialog->FindWindow(id))->GetValue(); }
