/*
 * Declares the window for the link between two tables. The logic object is held by reference and
 * must outlive the window; the constructor sets the control pointers, and wxWidgets destroys the
 * controls with their parent.
 */
#pragma once
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "designer/sources/JoinPropertiesDlg.h"
#include "platform/ui/dialog_window.h"

// "Link properties".
class CJoinPropertiesDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CJoinPropertiesDlgWindow(wxWindow* parent, CJoinPropertiesDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;
  void RefreshFromLogic() override;

 private:
  wxChoice* AddChoice(wxSizer* grid, const wxString& label, int id);

  CJoinPropertiesDlg& m_logic;
  wxChoice* m_table;
  wxChoice* m_relatedTable;
  wxChoice* m_field;
  wxChoice* m_relatedField;
  wxRadioButton* m_inner;
  wxRadioButton* m_left;
  wxRadioButton* m_right;
  wxStaticText* m_innerText;
  wxStaticText* m_leftText;
  wxStaticText* m_rightText;
};
