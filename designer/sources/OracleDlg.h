#pragma once
// The Oracle connection dialogs: a net service name from tnsnames.ora, the Express form, and
// the choice between several Oracle homes.
#include <string_view>

#include "platform/core/collections.h"
#include "platform/core/dialog_logic.h"

namespace pelmaris::core {
class Registry;
}

// The Oracle homes of the machine's registry and of ORACLE_HOME (named by its last folder),
// name -> folder; the folder of the last one read, empty when there is none.
CString ReadOracleHomes(const pelmaris::core::Registry& registry, CMapStringToString& homes);

// The top-level net service names of a tnsnames.ora text (its bytes as ISO 8859-1), in the
// file's order.
CStringArray ParseTnsnames(std::string_view bytes);

class COracleDlg : public CDialogLogic {
 public:
  COracleDlg();
  // Lists the services of m_strTnsnamesPath and selects the saved one (by prefix, ignoring
  // case); another service than the saved one empties the user name.
  bool OnInitDialog() override;
  // The answers the last link remembered ("Link" section), and remembering this one's.
  void LoadFromProfile();
  void StoreToProfile() const;

  CString m_strServiceName;
  CStringArray m_arrServices;  // the combo's list
  CString m_strUserName;
  CString m_strPassword;
  CString m_strTnsnamesPath;
  int m_nProvider = 0;  // 0 Microsoft's provider, 1 Oracle's
};

class COracleExpressDlg : public CDialogLogic {
 public:
  COracleExpressDlg();
  // The server and user the last link remembered, and remembering this one's.
  void LoadFromProfile();
  void StoreToProfile() const;

  CString m_strServer;
  CString m_strUserName;
  CString m_strPassword;
  CString m_strPort;
  CString m_strDatabase;
};

class COracleHomeSelectionDlg : public CDialogLogic {
 public:
  explicit COracleHomeSelectionDlg(const CMapStringToString* homes);
  // The names, sorted ignoring case; nothing selected.
  bool OnInitDialog() override;
  bool OnOK() override;

  CString m_strHomeName;
  const CMapStringToString* m_pHomes;
  CStringArray m_arrNames;
  int m_nSelected = -1;  // the window keeps it in step with the list
};
