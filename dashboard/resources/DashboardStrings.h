#pragma once
// The dashboard program's string table and embedded files, looked up by the design's ids
// and names.
#include <span>

#include "platform/core/cstring.h"

// Property names and report type names by string id; empty when the id has no text.
CString LoadDashboardString(unsigned id);

// An embedded file by name, compared ignoring case ("background.gif"); empty when unknown.
std::span<const unsigned char> FindDashboardResource(const CString& name);
