#pragma once
// The user-interface services of an unattended run: a message becomes one line of the run's
// log, its text alone (line breaks escaped), and is answered with the box's default button.
#include <utility>

#include "platform/core/ui_services.h"

class CTaskModeUiServices final : public pelmaris::core::UiServices {
 public:
  // An empty path writes to stderr.
  explicit CTaskModeUiServices(CString logPath) : m_strLogPath(std::move(logPath)) {}

  int MessageBox(const CString& text, const CString& caption, unsigned style) override;
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  CString GetClipboardText() override { return {}; }
  bool SetClipboardText(const CString&) override { return false; }

 private:
  CString m_strLogPath;
};
