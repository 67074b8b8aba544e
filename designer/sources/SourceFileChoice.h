#pragma once
// What the open-file dialogs of the file links are asked for. The program's services choose
// (DesignerServices.h); an unattended start has no chooser.
#include "platform/core/cstring.h"

struct SourceFileChoice {
  CString filter;  // "Data files (*.mdb)|*.mdb|All files (*.*)|*.*||"
  CString folder;  // where the dialog starts; empty: the toolkit's choice
  bool multiple = false;
};
