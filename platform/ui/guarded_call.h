#pragma once
// The one boundary between the toolkit and our code: every event handler, timer tick and queued
// call runs through RunGuarded, so no exception crosses a GTK callback.
#include <functional>

#include <wx/string.h>

namespace pelmaris::ui {

// Runs the call. CUserException ends it silently (its message was shown already); any other
// exception shows one error box with the headline and the exception's text, and the program
// goes on. Returns false when the call ended by an exception.
bool RunGuarded(const std::function<void()>& call, const wxString& headline = wxString());

// The headline used when the caller gives none.
wxString DefaultErrorHeadline();

}  // namespace pelmaris::ui
