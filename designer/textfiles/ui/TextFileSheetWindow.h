#pragma once
// The text import wizard's window: a wxWizard whose four pages move values between their
// controls and the sheet's page logic.
#include <wx/wizard.h>

#include "designer/textfiles/TextFileSheet.h"

class CTextFileFirstPageWnd;
class CTextFilePageDelimitedWnd;
class CTextFilePage3Wnd;
class CTextFilePage4Wnd;

class CTextFileSheetWindow : public wxWizard {
 public:
  CTextFileSheetWindow(wxWindow* parent, CTextFileSheet& sheet);

  // ID_WIZFINISH after Finish, IDCANCEL otherwise.
  int Run();

  CTextFileSheet& Sheet() { return m_sheet; }
  wxWizardPage* PageOf(UINT page_id) const;

 private:
  void OnPageChanged(wxWizardEvent& event);
  void OnPageChanging(wxWizardEvent& event);

  CTextFileSheet& m_sheet;
  CTextFileFirstPageWnd* m_first = nullptr;
  CTextFilePageDelimitedWnd* m_delimited = nullptr;
  CTextFilePage3Wnd* m_fixed = nullptr;
  CTextFilePage4Wnd* m_fields = nullptr;
};

// Every page knows its dialog id and shows its logic again after a change.
class CTextFilePageWnd : public wxWizardPage {
 public:
  CTextFilePageWnd(CTextFileSheetWindow& wizard, UINT page_id, const wxString& title)
      : wxWizardPage(&wizard), m_wizard(wizard), m_nPageId(page_id), m_title(title) {}

  UINT GetPageId() const { return m_nPageId; }
  const wxString& GetTitle() const { return m_title; }
  virtual void ShowLogic() = 0;
  // Forward leave: false keeps the page (the logic told the user why).
  virtual bool LeaveForward() { return true; }

 protected:
  CTextFileSheet& Sheet() { return m_wizard.Sheet(); }
  CTextFileSheetWindow& m_wizard;

 private:
  UINT m_nPageId;
  wxString m_title;
};
