/*
 * Turns an exception thrown by a call into a false result, reporting it first unless it is a
 * CUserException.
 */
#include "platform/ui/guarded_call.h"

#include <cstdio>
#include <exception>

#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"
#include "platform/ui/wx_text.h"

namespace pelmaris::ui {
namespace {

void ShowError(const wxString& headline, const wxString& text) {
  const wxString message = text.empty() ? headline : headline + "\n\n" + text;
  // RunGuarded calls this from its catch clauses, and their sibling clauses would not catch a
  // throw from here, so it must end here.
  try {
    AfxMessageBox(ToCString(message), MB_OK | MB_ICONERROR);
  } catch (...) {
    // The box itself failed (no display any more); stderr is the last place left.
    std::fprintf(stderr, "%s\n", message.utf8_str().data());
  }
}

}  // namespace

wxString DefaultErrorHeadline() { return "The command could not be completed."; }

bool RunGuarded(const std::function<void()>& call, const wxString& headline) {
  const wxString title = headline.empty() ? DefaultErrorHeadline() : headline;
  try {
    call();
    return true;
  } catch (const CUserException&) {
    return false;
  } catch (const CException& error) {
    ShowError(title, ToWx(error.GetErrorMessage()));
  } catch (const std::exception& error) {
    // Text that is not valid UTF-8 converts to an empty string, and the box then shows the
    // headline alone.
    ShowError(title, wxString::FromUTF8(error.what()));
  } catch (...) {
    ShowError(title, "Unknown error.");
  }
  return false;
}

}  // namespace pelmaris::ui
