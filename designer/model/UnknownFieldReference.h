#pragma once
#include "platform/core/cstring.h"

class CQuery;

// The first "{table}.{field}" reference of a value expression that names no field of query,
// outside string literals and comments; empty when every reference is known. The build
// replaces only known references, so an unknown one would reach the script as it stands.
CString FindUnknownFieldReference(const CQuery& query, const CString& expression);
