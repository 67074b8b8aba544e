#pragma once
// Names of text files as the link command and the file list see them.
#include "platform/core/cstring.h"

// A name with two or more full stops is refused: the text driver whose projects these are
// cannot open it. When refused, tells the user and returns false.
bool AcceptTextFileName(const CString& path);
// The name without a three- or two-letter extension ("orders.csv" -> "orders"); a one-letter
// extension or none keeps the whole name.
CString TableNameFromFileName(const CString& name);
