#pragma once
// "ODBC Data Sources": the system and the user data sources on two pages; the page on screen
// when OK is pressed hands over its selected name.
#include <vector>

#include "platform/core/collections.h"
#include "platform/core/dialog_logic.h"

class CPSParent {
 public:
  // At most this many data sources are listed.
  static constexpr size_t kMaxDataSources = 1024;
  struct Row {
    CString name;
    CString comment;
  };

  explicit CPSParent(bool system) : m_bSystem(system) {}

  // Refills the list: sorted by name ignoring case; a driver manager error shows each of its
  // diagnostics and keeps what was read.
  void FillDataSourceList();
  // OK of the sheet: only the active page hands over its selection.
  void OnOK(bool active);
  // "Data Source Administrator": the page's odbc.ini in the desktop's editor; the system file
  // opens read-only, after a message, when the user may not write it.
  void OnAdministrator();

  CString m_strDsn;
  std::vector<Row> m_rows;
  int m_nSelected = -1;
  bool m_bSystem;
};

class CDSNPropertySheet : public CDialogLogic {
 public:
  CDSNPropertySheet();

  bool OnInitDialog() override;
  bool OnOK() override;
  // A double-click on a row of the active page ends the sheet with that name.
  void OnDblclkList();
  CPSParent& ActivePage() { return m_nActivePage == 0 ? m_pageSystem : m_pageUser; }

  CPSParent m_pageSystem{true};
  CPSParent m_pageUser{false};
  int m_nActivePage = 0;  // 0 system, 1 user; the window keeps it in step
};

// The user's odbc.ini where the driver manager reads it, created empty and private when missing.
CString UserOdbcIniPath();
// The folder of the system's ODBC files, as the driver manager finds it.
CString SystemOdbcFolder();
// The system's odbc.ini there.
CString SystemOdbcIniPath();
