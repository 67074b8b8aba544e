#pragma once
// The open-file dialogs of the file links. The window layer installs the chooser; without one
// (headless) every choice is cancelled.
#include <functional>
#include <vector>

#include "platform/core/cstring.h"

struct SourceFileChoice {
  CString filter;  // "Data files (*.mdb)|*.mdb|All files (*.*)|*.*||"
  CString folder;  // where the dialog starts; empty: the toolkit's choice
  bool multiple = false;
};

using SourceFileChooser = std::function<std::vector<CString>(const SourceFileChoice&)>;
void SetSourceFileChooser(SourceFileChooser chooser);
// The chosen paths in the dialog's order; empty when cancelled.
std::vector<CString> ChooseSourceFiles(const SourceFileChoice& choice);
