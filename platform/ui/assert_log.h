#pragma once
// wx assertions never open a dialog: they are logged to stderr, and a test harness may add its
// own reaction (failing the running test).
#include <functional>

#include <wx/string.h>

namespace pelmaris::ui {

using AssertObserver = std::function<void(const wxString& message)>;

// Installs the logging assert handler and sends wx's log to stderr (no log dialogs).
void InstallAssertLogger();
// Called for every assertion after it was logged; empty to remove.
void SetAssertObserver(AssertObserver observer);

}  // namespace pelmaris::ui
