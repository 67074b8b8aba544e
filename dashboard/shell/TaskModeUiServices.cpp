#include "dashboard/shell/TaskModeUiServices.h"

#include <iostream>

#include "dashboard/engine/AppendToLog.h"
#include "platform/core/text_escape.h"

int CTaskModeUiServices::MessageBox(const CString& text, const CString&, unsigned style) {
  // One line per message: a name inside it cannot start lines of its own.
  const CString line = pelmaris::core::LogValue(text);
  if (m_strLogPath.IsEmpty()) {
    std::cerr << line.ToUtf8() << "\n";
  } else {
    AppendToLog(m_strLogPath, line + u"\r\n");
  }
  return pelmaris::core::DefaultMessageBoxAnswer(style);
}
