#pragma once
// "Database": one connection string to type or correct. A password in it is shown masked;
// leaving the mask as it is keeps the real password.
#include "platform/core/dialog_logic.h"

class CDatabaseDlg : public CDialogLogic {
 public:
  CDatabaseDlg();

  // The string to show; its password values are masked in m_strConnection.
  void SetConnection(const CString& connection);
  // The string after the dialog, with masked passwords put back.
  CString GetConnection() const;
  // "Help": writes the page of this platform's connection-string forms into folder (the
  // designer's private temporary folder) and opens it with the desktop's browser.
  void OnHelp(const CString& folder);

  CString m_strConnection;  // what the edit shows

 private:
  CString m_strOriginal;
  CString m_strMasked;
};

// "Connect": user name and password of a data source that does not open without them.
class CConnectDlg : public CDialogLogic {
 public:
  CConnectDlg();
  CString m_strDsn;
  CString m_strUserName;
  CString m_strPassword;
};

// The text a password shows as.
inline constexpr const char16_t* kMaskedPassword = u"********";
