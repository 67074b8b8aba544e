#pragma once
// The rows of a settings dialog built from one table: a label and an edit, or a check box,
// per control id; and the moves of their values to and from the logic's members.
#include <initializer_list>

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "platform/core/cstring.h"

enum class FieldKind { Edit, Password, ReadOnly, Check };

struct FieldSpec {
  int id;
  const char* label;  // the check box's own text for a check
  FieldKind kind = FieldKind::Edit;
  const char* hint = nullptr;  // shown while the edit is empty
};

// Two columns: labels, then edits stretching; a check box sits in the second column.
wxFlexGridSizer* MakeFields(wxWindow* parent, std::initializer_list<FieldSpec> fields);

// A wxTextCtrl or a one-line editor (wxStyledTextCtrl), whose undo history a value it
// already holds leaves alone.
void PutText(wxWindow* dialog, int id, const CString& value);
CString TakeText(wxWindow* dialog, int id);
void PutCheck(wxWindow* dialog, int id, bool value);
bool TakeCheck(wxWindow* dialog, int id);
