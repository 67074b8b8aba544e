#pragma once
// The account a work item runs under: always the user who registers it. No password is asked
// or stored; cron runs the user's own jobs.
#include "platform/core/cstring.h"

class CAccountDlg {
 public:
  CAccountDlg();

  CString m_strAccount;  // the login name
};
