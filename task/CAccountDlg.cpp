#include "task/CAccountDlg.h"

#include <pwd.h>
#include <unistd.h>

CAccountDlg::CAccountDlg() {
  const passwd* entry = ::getpwuid(::geteuid());
  if (entry != nullptr) m_strAccount = CString(entry->pw_name);
}
