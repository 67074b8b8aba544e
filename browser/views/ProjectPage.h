#pragma once
// The field list's page: the measures and dimensions with the links that place them on the
// axes or as filters, the switch link and the cube file's footer; and its link commands.
#include "browser/document/PelmarisReaderDoc.h"

CString BuildProjectPage(CPelmarisReaderDoc& doc);
// The page as the pane loads it.
CString MakeProjectDocument(const CString& body);

// The filter lying on dimension, or -1; a dimension on an axis never has one.
int FindFilterOfDimension(const CPelmarisReaderDoc& doc, const CDimension* dimension, const CDimension* rows,
                          const CDimension* columns, const CDimension* subrows);
// The filter dialog for the dimension of the unique name; applies the choice; true on OK.
bool EditFilter(CPelmarisReaderDoc& doc, const CString& dimension_name);

// Whether the command is one of the field list's.
bool IsProjectLink(const CString& command);
// A link command of the field list; false when it is none. ctrl_held: the CTRL key at the
// moment the command is handled.
bool RunProjectLink(CPelmarisReaderDoc& doc, const CString& command, bool ctrl_held);
