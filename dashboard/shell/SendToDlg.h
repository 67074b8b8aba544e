#pragma once
// The recipients dialog's values and checks (its window moves them to and from controls):
// a list of addresses, or a file the publishing task reads the addresses from when it runs.
#include "platform/core/collections.h"

class CSendToDlg {
 public:
  enum Mode { kList = 0, kFile = 1 };

  // Fills the fields from a recipients text ("a, b" or "[path]").
  explicit CSendToDlg(const CString& recipients);

  // OK: false (with the message shown) when a recipients file does not exist; else
  // m_strRecipients is rebuilt.
  bool OnOK();

  int m_nMode = kList;
  CString m_strList;  // one address per line
  CString m_strFile;
  int m_nSendMethod = 0;
  CString m_strRecipients;
};

// The distinct non-empty addresses of a text separated by commas, semicolons or line breaks.
CStringArray SplitRecipients(CString text);

// The e-mail dialog's OK check: recipients trimmed in place; false (message shown) when empty.
bool CheckEmailRecipients(CString& recipients);

// Ticking "No Authentication is required" empties the user name and the password.
void ApplyNoAuthentication(bool noAuthentication, CString& username, CString& password);
