#pragma once
// What the open-file dialog of the text-file commands is asked for. The program's services
// choose (DesignerServices.h); an unattended start has no chooser.
#include "platform/core/cstring.h"

struct TextFileChoice {
  CString start_folder;       // where the dialog opens; empty for the current folder
  bool must_exist = true;     // the link command's dialog; the file list's accepts typed names
};

// "Text files (*.txt; *.csv)|*.txt;*.csv|All files (*.*)|*.*||" in the toolkit's form.
inline constexpr const char16_t* kTextFileFilter = u"Text files (*.txt; *.csv)|*.txt;*.csv|All files (*.*)|*.*";
