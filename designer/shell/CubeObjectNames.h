#pragma once
// How cube objects built from a table field are named, and where they go among their
// siblings in the project tree. Names are cleaned and numbered, never refused.
#include <vector>

#include "designer/model/TarnwickDoc.h"

// "name" becomes "_name"; forbidden characters become "-"; a clash with a dimension of the
// document (ignoring case) is numbered 1, 2, 3 ...
CString MakeUniqueDimensionName(const CTarnwickDoc& doc, const CString& text);
// Characters above U+00FF and forbidden ones become "*"; "parent" gets a "1"; a clash with a
// level of the dimension is numbered.
CString MakeUniqueLevelName(const CDimension& dimension, const CString& text);
// As for levels; only a measure of the same name and exactly the same aggregate clashes.
CString MakeUniqueMeasureName(const CTarnwickDoc& doc, const CString& text, const CString& aggregate);

// The index among sorted siblings at which a new dimension goes: before the first whose name
// is not below the new one (ignoring case); the count when none is.
int SortedDimensionPosition(const std::vector<const CDimension*>& siblings, const CString& name);
// Before the first measure whose name is above the new one, or equal with an aggregate not
// below the new one (both ignoring case).
int SortedMeasurePosition(const std::vector<const CMeasure*>& siblings, const CMeasure& measure);
