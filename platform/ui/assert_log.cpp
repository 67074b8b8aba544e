#include "platform/ui/assert_log.h"

#include <cstdio>

#include <wx/debug.h>
#include <wx/log.h>

namespace pelmaris::ui {
namespace {

AssertObserver& Observer() {
  static AssertObserver observer;
  return observer;
}

void LogAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  const wxString text = wxString::Format("%s(%d): %s: assertion \"%s\" failed: %s", file, line, func, cond, msg);
  std::fprintf(stderr, "wx assertion: %s\n", text.utf8_str().data());
  if (Observer()) Observer()(text);
}

}  // namespace

void InstallAssertLogger() {
  wxSetAssertHandler(LogAssert);
  delete wxLog::SetActiveTarget(new wxLogStderr);
}

void SetAssertObserver(AssertObserver observer) { Observer() = std::move(observer); }

}  // namespace pelmaris::ui
