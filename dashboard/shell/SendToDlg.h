#pragma once
// The recipients dialog's values and checks (its window moves them to and from controls):
// a list of addresses, or a file the publishing task reads the addresses from when it runs.
// The dashboard and the task program show it on their own resources (the control ids).
#include "platform/core/collections.h"
#include "platform/core/dialog_logic.h"

class CSendToDlg : public CDialogLogic {
 public:
  enum Mode { kList = 0, kFile = 1 };

  struct Controls {
    UINT dialog;
    const char16_t* caption;
    int listRadio, fileRadio, list, file, browse, edit, sendMethod;
  };
  static constexpr Controls kDashboardControls{421, u"Send To:", 1089, 1086, 1090, 1003, 1087, 1047, 1048};
  static constexpr Controls kTaskControls{143, u"Recipients", 1089, 1086, 1090, 1003, 1087, 1117, 1116};

  // Fills the fields from a recipients text ("a, b" or "[path]").
  explicit CSendToDlg(const CString& recipients, const Controls& controls = kDashboardControls);
  // Removes the editor's new file when it was left empty and not chosen.
  ~CSendToDlg() override;

  const Controls& GetControls() const { return m_controls; }

  // Enables the list or the file controls by the mode (also after a click on a radio button).
  bool OnInitDialog() override;
  void OnModeChanged();
  // "Edit...": offers to create a missing file, then opens it in the desktop's text editor.
  // Without a path, a new file in the product's temporary folder becomes the file.
  void OnEdit();
  // OK: false (with the message shown) when a recipients file does not exist; else
  // m_strRecipients is rebuilt.
  bool OnOK() override;

  int m_nMode = kList;
  CString m_strList;  // one address per line
  CString m_strFile;
  int m_nSendMethod = 0;
  CString m_strRecipients;

 private:
  void RemoveScratchFile();

  Controls m_controls;
  CString m_strScratchFile;  // made for the editor; removed while it is empty and not chosen
};

// The sending methods, in list order.
CStringArray GetSendMethodNames();

// The distinct recipients of a text separated by commas, semicolons or line breaks, parted as
// an address list (a quoted name's comma parts nothing).
CStringArray SplitRecipients(const CString& text);

// The e-mail dialog's OK check: recipients trimmed in place; false (message shown) when empty.
bool CheckEmailRecipients(CString& recipients);
